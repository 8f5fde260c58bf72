/*
 * Finds the logo image for a free-form id, chooses a look from the image's name and paints it,
 * with a symbol where no image is found. An id is shortened and run through static tables that
 * give base names, and the first name that exists among the resources wins. LogoView and the
 * button press effect share one static paint routine, while LogoGlyph makes its own choice and
 * draws in a single tint. The tables and the image list are built on first use and stay unchanged
 * afterwards. Both widgets keep only the id and repeat the lookup at each paint.
 */
#include "Quorlith/Design/Logos.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/ContinuousShapes.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/PressScale.h"

#include <QAbstractButton>
#include <QDirIterator>
#include <QGraphicsEffect>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSet>

#include <initializer_list>

namespace {

using Table = QHash<QString, QString>;

// Points several ids at one image base: the keys are what callers ask for, the base is what gets
// drawn. QHash::insert replaces an existing entry, so a key given twice keeps the base of the
// later call.
void add(Table& table, const char* base, std::initializer_list<const char*> keys) {
    for (const char* key : keys) table.insert(QString::fromLatin1(key), QString::fromLatin1(base));
}

// Maps each key to the prefix plus itself: "stripe" with "si-" gives "si-stripe", and without a
// prefix "slack" stays "slack".
void addSelf(Table& table, std::initializer_list<const char*> keys, const char* prefix = "") {
    for (const char* key : keys) table.insert(QString::fromLatin1(key), QString::fromLatin1(prefix) + QString::fromLatin1(key));
}

QSet<QString> set(std::initializer_list<const char*> names) {
    QSet<QString> result;
    for (const char* name : names) result.insert(QString::fromLatin1(name));
    return result;
}

// The service's own house AI.
const QSet<QString>& houseIds() {
    // Compared with the whole lower-cased id before it is shortened, so the dashed and underscored
    // spellings each need their own entry.
    static const QSet<QString> ids = set({"qai", "house", "quorlith", "quorlith-ai", "quorlith_ai", "qai-house"});
    return ids;
}

// Bases tried before the wider tables. Some keys also stand in aliases with another base:
// "claude-code" gives "claude" here and "mk-claudecode" there, so the second is reached only when
// "logo/claude" does not exist.
const Table& firstChoice() {
    static const Table table = [] {
        Table t;
        add(t, "claude", {"anthropic", "claude", "claude-code", "claude-code-mcp", "claude-desktop", "claude-web", "claude-duet"});
        add(t, "chatgpt", {"openai", "chatgpt", "codex", "codex-cli", "codex-mcp"});
        add(t, "gemini", {"google", "gemini", "gemini-cli", "gemini-app", "vertex"});
        add(t, "grok", {"xai", "grok", "grok-cli"});
        add(t, "meta-ai", {"meta", "meta-llama", "muse", "muse-code"});
        return t;
    }();
    return table;
}

const Table& searchConsole() {
    static const Table table = [] {
        Table t;
        add(t, "google-search-console", {"search-console", "google-search-console"});
        return t;
    }();
    return table;
}

// Looked up with the normalised key and again with the merely lower-cased id, so a key here may
// hold text that normalised would strip, as "google-workspace-admin" does.
const Table& aliases() {
    static const Table table = [] {
        Table t;
        addSelf(t, {"acuity", "antigravity", "cal-com", "cerebras", "chatgpt", "close", "cohere", "discord", "docusign",
                    "fireworks", "gemini", "gemma", "github", "gmail", "gohighlevel", "google-ads", "google-analytics",
                    "google-business-profile", "google-calendar", "google-chat", "google-contacts", "google-docs",
                    "google-drive", "google-meet", "google-sheets", "google-tag-manager", "google-tasks",
                    "google-workspace-admin", "grok", "groq", "instagram", "jotform", "kiro", "fernhook", "linkedin",
                    "mercury", "microsoft-365", "microsoft-teams", "onedrive", "opencode", "pandadoc", "perplexity", "pi",
                    "pipedrive", "proposify", "quickbooks", "qwilr", "ringcentral", "salesforce", "slack", "tally",
                    "telegram", "telnyx", "together", "twilio", "typeform", "vonage", "whatsapp", "x", "xero", "youtube",
                    "youtube-analytics"});
        addSelf(t, {"airtable", "atlassian", "calendly", "clickup", "cline", "deepseek", "dropbox", "figma", "hubspot",
                    "huggingface", "intercom", "linear", "neon", "netlify", "ollama", "openrouter", "paypal", "qwen",
                    "resend", "sentry", "square", "stripe", "supabase", "vercel", "vllm", "webflow", "wix", "zapier"},
                "si-");
        add(t, "claude", {"anthropic", "claude-desktop", "claude-web"});
        add(t, "mk-claudecode", {"claude-code", "claude-code-mcp"});
        add(t, "chatgpt", {"openai"});
        add(t, "mk-openai", {"codex", "codex-cli", "codex-mcp"});
        add(t, "gemini", {"gemini-app", "gemini-cli", "google", "vertex", "vertex-express"});
        add(t, "grok", {"grok-cli", "xai"});
        add(t, "meta-ai", {"meta-llama", "muse-code"});
        add(t, "microsoft", {"phi"});
        add(t, "microsoft-copilot", {"azure-openai"});
        add(t, "aws", {"bedrock"});
        add(t, "ggml", {"llama-cpp"});
        add(t, "si-lmstudio", {"lm-studio"});
        add(t, "si-mistralai", {"mistral"});
        add(t, "si-moonshotai", {"moonshot"});
        add(t, "si-modelcontextprotocol", {"mcp"});
        add(t, "mk-cursor", {"cursor"});
        add(t, "mk-githubcopilot", {"github-copilot", "vscode"});
        add(t, "mk-goose", {"goose"});
        add(t, "mk-windsurf", {"windsurf"});
        add(t, "si-zedindustries", {"zed"});
        add(t, "mk-key-round", {"api-key-service"});
        add(t, "mk-retell", {"retell"});
        add(t, "mk-webhook", {"webhook-in"});
        add(t, "mk-brain", {"tool-brain"});
        add(t, "mk-terminal", {"tool-command"});
        add(t, "mk-folder", {"tool-files"});
        add(t, "mk-ops", {"tool-ops"});
        add(t, "mk-globe", {"tool-web"});
        add(t, "github", {"github-mcp"});
        add(t, "si-calendly", {"calendly-mcp"});
        add(t, "si-cloudflare", {"cloudflare-bindings", "cloudflare-observability"});
        add(t, "si-supabase", {"database", "supabase-mcp"});
        add(t, "si-stripe", {"stripe-mcp"});
        add(t, "si-resend", {"resend-mcp"});
        add(t, "si-vercel", {"vercel-mcp"});
        add(t, "mercury", {"mercury-mcp"});
        add(t, "notion", {"notion-mcp"});
        add(t, "si-googleforms", {"google-forms"});
        add(t, "si-icloud", {"icloud-calendar"});
        add(t, "google-search-console", {"search-console"});
        add(t, "meta-ads-manager", {"meta-ads"});
        add(t, "outlook", {"outlook-calendar", "outlook-mail"});
        add(t, "instagram", {"instagram-fernhook"});
        add(t, "linkedin", {"linkedin-fernhook"});
        add(t, "x", {"x-fernhook"});
        return t;
    }();
    return table;
}

// Consulted after aliases, once with the normalised key and once with underscores turned into
// dashes. Where both tables know an id, the base from aliases is tested first: "deepseek" tries
// "si-deepseek" before "brand-deepseek".
const Table& providers() {
    static const Table table = [] {
        Table t;
        addSelf(t, {"grok", "chatgpt", "claude", "gemini", "perplexity", "groq", "together", "fireworks", "cerebras", "cohere",
                    "aws", "google-calendar", "google-drive", "microsoft-teams", "github", "typeform", "x",
                    "google-workspace-admin", "google-search-console"});
        addSelf(t, {"stripe", "hubspot", "calendly", "linear", "square", "paypal", "icloud", "dropbox", "airtable", "zapier",
                    "intercom"},
                "si-");
        add(t, "grok", {"xai", "xai-api", "grok-cli"});
        add(t, "chatgpt", {"openai", "openai-api", "codex-cli", "codex"});
        add(t, "claude", {"anthropic", "claude-code", "mac-home-base"});
        add(t, "gemini", {"google", "google-gemini", "gemini-cli", "vertex", "google-vertex", "vertex-express"});
        add(t, "meta-ai", {"meta", "llama", "meta-llama", "muse-code", "muse", "meta-muse"});
        add(t, "brand-mistral", {"mistral", "mistralai"});
        add(t, "brand-deepseek", {"deepseek"});
        add(t, "brand-qwen", {"qwen", "alibaba", "dashscope"});
        add(t, "brand-openrouter", {"openrouter"});
        add(t, "perplexity", {"sonar"});
        add(t, "aws", {"amazon", "bedrock", "amazon-bedrock"});
        add(t, "microsoft-copilot", {"microsoft", "azure", "azure-openai"});
        add(t, "brand-kimi", {"moonshot", "kimi", "moonshotai"});
        add(t, "brand-huggingface", {"huggingface"});
        add(t, "ggml", {"llama-cpp", "llamacpp"});
        add(t, "brand-ollama", {"ollama"});
        add(t, "brand-lmstudio", {"lmstudio", "lm-studio"});
        add(t, "brand-vllm", {"vllm"});
        add(t, "google-calendar", {"gcal"});
        add(t, "microsoft-teams", {"teams"});
        add(t, "gohighlevel", {"highlevel"});
        add(t, "cal-com", {"cal", "caldotcom"});
        add(t, "si-googleforms", {"google-forms"});
        add(t, "x", {"twitter"});
        add(t, "google-workspace-admin", {"google-admin"});
        add(t, "google-search-console", {"search-console"});
        return t;
    }();
    return table;
}

// Membership decides between two looks. A listed icon keeps its own colours on a rounded tile; an
// "si-" icon that is not listed counts as a stencil and is painted in one tint, so a new icon with
// its own colours has to be added here to keep them.
const QSet<QString>& colouredSimpleIcons() {
    static const QSet<QString> names =
        set({"si-airtable", "si-atlassian", "si-calendly", "si-clickup", "si-cloudflare", "si-deepseek", "si-dropbox",
             "si-figma", "si-googlegemini", "si-googlesearchconsole", "si-hubspot", "si-huggingface", "si-intercom",
             "si-linear", "si-meta", "si-mistralai", "si-neon", "si-netlify", "si-paypal", "si-perplexity", "si-sentry",
             "si-stripe", "si-supabase", "si-webflow", "si-zapier"});
    return names;
}

// These are full image names with the "logo/" part, unlike the bare bases in colouredSimpleIcons,
// because logoLook compares them with the whole name.
const QSet<QString>& whiteTileNames() {
    static const QSet<QString> names = set({"logo/brand-vllm", "logo/brand-huggingface"});
    return names;
}

// Read by LogoGlyph with the lower-cased id, without normalising. Some bases, such as "si-meta",
// are also in colouredSimpleIcons; they are still drawn in one tint there, because LogoGlyph
// returns them before it asks whether the name is a template.
const Table& monochrome() {
    static const Table table = [] {
        Table t;
        add(t, "si-anthropic", {"anthropic", "claude", "claude-code"});
        add(t, "si-googlegemini", {"google", "gemini", "gemini-cli", "vertex"});
        add(t, "si-meta", {"meta", "meta-llama", "muse", "muse-code"});
        add(t, "si-mistralai", {"mistral", "mistralai"});
        add(t, "si-ollama", {"ollama"});
        add(t, "si-openrouter", {"openrouter"});
        add(t, "si-perplexity", {"perplexity"});
        add(t, "si-x", {"xai", "grok", "grok-cli", "x"});
        return t;
    }();
    return table;
}

// Makers whose one-colour mark the icon set carries: the connector and maker ids that show it.
const Table& brands() {
    // The "br-" prefix is what isBrandName recognises, so a base added here without it would not
    // get the brand tile. The bases are also the keys of brandTint.
    static const Table table = [] {
        Table t;
        add(t, "br-google", {"gmail", "google-calendar", "gcal", "google-chat", "google-meet", "google-tasks", "google-contacts",
                             "google-forms", "google-docs", "google-sheets", "google-business-profile", "google-ads",
                             "google-analytics", "search-console", "google-search-console", "google-tag-manager",
                             "google-workspace-admin", "google-admin"});
        add(t, "br-google-drive", {"google-drive"});
        add(t, "br-outlook", {"outlook", "outlook-mail", "outlook-calendar"});
        add(t, "br-teams", {"microsoft-teams", "teams"});
        add(t, "br-slack", {"slack"});
        add(t, "br-discord", {"discord"});
        add(t, "br-whatsapp", {"whatsapp"});
        add(t, "br-telegram", {"telegram"});
        add(t, "br-stripe", {"stripe", "stripe-mcp"});
        add(t, "br-square", {"square"});
        add(t, "br-paypal", {"paypal"});
        add(t, "br-instagram", {"instagram", "instagram-fernhook"});
        add(t, "br-linkedin", {"linkedin", "linkedin-fernhook"});
        add(t, "br-x", {"x", "twitter", "x-fernhook"});
        add(t, "br-youtube", {"youtube", "youtube-analytics"});
        add(t, "br-facebook", {"facebook"});
        add(t, "br-meta", {"meta-ads", "meta-ads-manager"});
        add(t, "br-tiktok", {"tiktok"});
        add(t, "br-github", {"github", "github-mcp"});
        add(t, "br-dropbox", {"dropbox"});
        add(t, "br-notion", {"notion", "notion-mcp"});
        add(t, "br-figma", {"figma"});
        add(t, "br-apple", {"icloud", "icloud-calendar"});
        add(t, "br-openai", {"openai", "chatgpt", "codex", "codex-cli", "codex-mcp", "openai-api"});
        return t;
    }();
    return table;
}

// The colour of a brand's tile; none for a black mark, whose tile takes the ink colour instead (so
// it stands out in the dark appearance too).
std::optional<QColor> brandTint(const QString& base) {
    static const QHash<QString, QColor> tints = {
        {QStringLiteral("br-google"), QColor(0x42, 0x85, 0xF4)},   {QStringLiteral("br-google-drive"), QColor(0x1F, 0xA4, 0x63)},
        {QStringLiteral("br-outlook"), QColor(0x00, 0x78, 0xD4)},  {QStringLiteral("br-teams"), QColor(0x62, 0x64, 0xA7)},
        {QStringLiteral("br-slack"), QColor(0x4A, 0x15, 0x4B)},    {QStringLiteral("br-discord"), QColor(0x58, 0x65, 0xF2)},
        {QStringLiteral("br-whatsapp"), QColor(0x25, 0xD3, 0x66)}, {QStringLiteral("br-telegram"), QColor(0x26, 0xA5, 0xE4)},
        {QStringLiteral("br-stripe"), QColor(0x63, 0x5B, 0xFF)},   {QStringLiteral("br-paypal"), QColor(0x00, 0x30, 0x87)},
        {QStringLiteral("br-instagram"), QColor(0xE4, 0x40, 0x5F)}, {QStringLiteral("br-linkedin"), QColor(0x0A, 0x66, 0xC2)},
        {QStringLiteral("br-youtube"), QColor(0xFF, 0x00, 0x00)},  {QStringLiteral("br-facebook"), QColor(0x08, 0x66, 0xFF)},
        {QStringLiteral("br-meta"), QColor(0x04, 0x67, 0xDF)},     {QStringLiteral("br-dropbox"), QColor(0x00, 0x61, 0xFF)},
        {QStringLiteral("br-figma"), QColor(0xF2, 0x4E, 0x1E)},
    };
    // A mark without an entry, such as "br-github", gives nothing rather than a default colour;
    // LogoView::paint needs that difference to choose the colour of the mark as well as of the
    // tile.
    const auto found = tints.constFind(base);
    if (found == tints.constEnd()) return std::nullopt;
    return *found;
}

// The dash after "br" matters: "logo/brand-vllm" must not match, or it would be painted as a
// one-colour mark instead of on its white tile.
bool isBrandName(const QString& name) { return name.startsWith(QLatin1String("logo/br-")); }

// Image names to resource paths, read once from the resource tree.
const QHash<QString, QString>& images() {
    // The lambda runs on the first call and its result lasts for the whole process, so an image
    // registered after that call is not found.
    static const QHash<QString, QString> found = [] {
        (void)Glyphs::hasDrawing("plus"); // makes sure the glyph resource is registered
        QHash<QString, QString> map;
        if (QFile::exists(QStringLiteral(":/QuGlyph.svg"))) map.insert(QStringLiteral("QuGlyph"), QStringLiteral(":/QuGlyph.svg"));
        // No Subdirectories flag is given, so only files directly in ":/logo" are listed.
        QDirIterator it(QStringLiteral(":/logo"), QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString file = path.mid(QStringLiteral(":/logo/").size());
            const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
            // Cutting at the last dot turns "br-x.svg" into "logo/br-x". A dot in first position
            // is not taken as the start of an extension. Two files that differ only in extension
            // share one name, and the one listed later replaces the other.
            map.insert(QStringLiteral("logo/") + (dot > 0 ? file.left(dot) : file), path);
        }
        return map;
    }();
    return found;
}

// The base name of a "logo/..." name.
QString baseOf(const QString& name) { return name.mid(5); }

// "QuGlyph" is tested first because it has no "logo/" part for baseOf to cut off. The check goes
// by name alone and does not ask whether the image exists.
bool isTemplateName(const QString& name) {
    if (name == QLatin1String("QuGlyph")) return true;
    return (name.startsWith(QLatin1String("logo/si-")) || name.startsWith(QLatin1String("logo/mk-"))) &&
           !colouredSimpleIcons().contains(baseOf(name));
}

// Reduces an id to the key the tables use, in a fixed order: lower case, last path segment, last
// dot and what follows it removed, then "-workspace" removed. "Maker/Model-4.1" becomes "model-4",
// and "cal.com" becomes "cal", which providers maps to "cal-com".
QString normalised(const QString& id) {
    QString key = id.toLower();
    if (key.contains(QLatin1Char('/'))) {
        const QStringList parts = key.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // An id made only of slashes leaves no parts, and calling last() on an empty list is not
        // allowed, so the key becomes empty instead.
        key = parts.isEmpty() ? QString() : parts.last();
    }
    if (const qsizetype dot = key.lastIndexOf(QLatin1Char('.')); dot >= 0) key = key.left(dot);
    key.remove(QStringLiteral("-workspace"));
    return key;
}

QRectF inset(const QRectF& square, qreal fraction) {
    const qreal pad = fraction * square.width();
    return square.adjusted(pad, pad, -pad, -pad);
}

}

bool isColouredSimpleIcon(const QString& base) { return colouredSimpleIcons().contains(base); }

bool logoImageExists(const QString& name) { return images().contains(name); }

// QHash::value gives an empty string for an unknown name, so a missing image shows up as an empty
// path.
QString logoImageResource(const QString& name) { return images().value(name); }

// Tries names from the most specific table to the most general guess. For "codex", firstChoice
// gives "chatgpt"; if "logo/chatgpt" is missing, aliases offers "mk-openai" next. The exists test
// is passed in, so the order can be exercised without the real resources; it is called directly
// and therefore must not be empty.
std::optional<QString> logoAssetName(const QString& id, const std::function<bool(const QString&)>& exists) {
    const QString lower = id.toLower();
    // The house glyph is returned without asking exists, so this answer does not depend on which
    // images are present.
    if (houseIds().contains(lower)) return QStringLiteral("QuGlyph");
    const QString key = normalised(id);
    const auto tryName = [&](const QString& base) -> std::optional<QString> {
        const QString name = QStringLiteral("logo/") + base;
        return exists(name) ? std::optional(name) : std::nullopt;
    };
    // A hit in the table is not final: when its image is missing, the search goes on with the next
    // table instead of giving up.
    if (auto base = firstChoice().constFind(key); base != firstChoice().constEnd())
        if (auto found = tryName(*base)) return found;
    if (auto base = searchConsole().constFind(key); base != searchConsole().constEnd())
        if (auto found = tryName(*base)) return found;

    QStringList candidates;
    if (auto base = aliases().constFind(key); base != aliases().constEnd()) candidates << *base;
    // Normalising can remove what the table is keyed by: "google-workspace-admin" becomes
    // "google-admin", which aliases does not list, while the lower-cased id is found. When both
    // forms are equal the base is listed twice, which costs one repeated test if its image is
    // missing.
    if (auto base = aliases().constFind(lower); base != aliases().constEnd()) candidates << *base;
    if (auto base = providers().constFind(key); base != providers().constEnd()) candidates << *base;
    QString dashed = key;
    // Lets underscored ids reach the dashed keys of providers: "muse_code" becomes "muse-code" and
    // gives "meta-ai".
    dashed.replace(QLatin1Char('_'), QLatin1Char('-'));
    if (auto base = providers().constFind(dashed); base != providers().constEnd()) candidates << *base;
    // With the tables used up, the key itself is tried as a file name, so an id can have a logo
    // without a table entry. "notion" is found this way: "brand-notion" is tested first, then
    // "notion", then the "si-" and "mk-" forms.
    candidates << QStringLiteral("brand-") + key << key << QStringLiteral("si-") + key << QStringLiteral("mk-") + key;
    // Last, a maker's one-colour mark, where the icon set has one.
    if (auto base = brands().constFind(key); base != brands().constEnd()) candidates << *base;
    // The list order is the priority, so a new source of names has to be appended at the place
    // where it should rank.
    for (const QString& base : candidates)
        if (auto found = tryName(base)) return found;
    return std::nullopt;
}

std::optional<QString> logoAssetName(const QString& id) { return logoAssetName(id, logoImageExists); }

// Decides from the name alone, with the full-colour tile as the rest case. "logo/si-linear" ends
// there: it is in colouredSimpleIcons, so it is no template, and it is neither a brand mark nor a
// white tile.
LogoLook logoLook(const std::optional<QString>& name) {
    if (!name) return LogoLook::fallback;
    if (isTemplateName(*name)) return LogoLook::templated;
    if (isBrandName(*name)) return LogoLook::brandTile;
    if (whiteTileNames().contains(*name)) return LogoLook::whiteTile;
    return LogoLook::colourTile;
}

LogoView::LogoView(const QString& id, qreal size, SymbolName fallbackSymbol, QWidget* parent)
    : QWidget(parent), id_(id), size_(size), fallback_(fallbackSymbol) {
    // Uses size_, which the initialiser list has already set. The widget is rounded to whole
    // pixels, while painting keeps the exact size.
    setFixedSize(sizeHint());
    // Mouse events pass through to the widget beneath, so a logo placed on a button does not take
    // its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

std::optional<QString> LogoView::imageName() const { return logoAssetName(id_); }

QSize LogoView::sizeHint() const { return {qRound(size_), qRound(size_)}; }

// Static, so that the press effect can paint a logo without a widget. The save and restore pair
// keeps the opacity, the render hint and the clip set here from reaching the caller's later
// drawing.
void LogoView::paint(QPainter& painter, const QRectF& square, const QString& id, SymbolName fallbackSymbol, qreal opacity) {
    const std::optional<QString> name = logoAssetName(id);
    painter.save();
    // Multiplies with the opacity already in force: a painter at 0.5 and an argument of 0.5 draw
    // at 0.25.
    painter.setOpacity(painter.opacity() * opacity);
    painter.setRenderHint(QPainter::Antialiasing);
    // Tiles round their corners continuously, at 0.22 of the side.
    const qreal corner = 0.22 * square.width();
    // The name is dereferenced only in the cases that need an image; logoLook answers fallback for
    // an empty name, so those cases always have one.
    switch (logoLook(name)) {
    case LogoLook::fallback: Glyphs::paint(painter, inset(square, 0.12), fallbackSymbol, Color::secondary()); break;
    case LogoLook::templated: Glyphs::paintImage(painter, inset(square, 0.08), logoImageResource(*name), Color::primary()); break;
    case LogoLook::whiteTile: {
        const QPainterPath tile = continuousRoundedRect(square, corner);
        painter.fillPath(tile, Qt::white);
        Glyphs::paintImage(painter, inset(square, 0.14), logoImageResource(*name), std::nullopt);
        break;
    }
    case LogoLook::brandTile: {
        // The mark in white on the brand's colour; a black mark in the paper colour on an ink tile.
        const std::optional<QColor> tint = brandTint(baseOf(*name));
        const QPainterPath tile = continuousRoundedRect(square, corner);
        painter.fillPath(tile, tint.value_or(Color::ink()));
        // Tile and mark colours must be chosen from the same test of tint, or a mark without a
        // brand colour could end up white on the ink tile instead of in the paper colour.
        Glyphs::paintImage(painter, inset(square, 0.18), logoImageResource(*name), tint ? QColor(Qt::white) : Color::paper());
        break;
    }
    case LogoLook::colourTile: {
        const QPainterPath tile = continuousRoundedRect(square, corner);
        // The artwork fills the square to its edges, so the rounded corners come from clipping
        // instead of from padding. The clip lasts until the restore below.
        painter.setClipPath(tile);
        Glyphs::paintImage(painter, square, logoImageResource(*name), std::nullopt);
        break;
    }
    }
    painter.restore();
}

void LogoView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Centres the exact square in the rounded widget: a size of 24.6 gives a widget of 25 and an
    // offset of 0.2 on each side.
    paint(painter, QRectF(QPointF((width() - size_) / 2, (height() - size_) / 2), QSizeF(size_, size_)), id_, fallback_);
}

LogoGlyph::LogoGlyph(const QString& id, qreal size, SymbolName fallbackSymbol, QWidget* parent)
    : QWidget(parent), id_(id), size_(size), fallback_(fallbackSymbol) {
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize LogoGlyph::sizeHint() const { return {qRound(size_), qRound(size_)}; }

// Returns only images that can be drawn in one tint. The lookup in logoAssetName gives a single
// answer, and if that is artwork in its own colours, such as "logo/si-airtable", the result is
// nothing and the fallback symbol is drawn.
std::optional<QString> LogoGlyph::imageName() const {
    if (auto base = monochrome().constFind(id_.toLower()); base != monochrome().constEnd()) {
        const QString name = QStringLiteral("logo/") + *base;
        if (logoImageExists(name)) return name;
    }
    const std::optional<QString> name = logoAssetName(id_);
    if (name && (isTemplateName(*name) || isBrandName(*name))) return name;
    return std::nullopt;
}

void LogoGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF square(QPointF((width() - size_) / 2, (height() - size_) / 2), QSizeF(size_, size_));
    if (const std::optional<QString> name = imageName())
        Glyphs::paintImage(painter, square, logoImageResource(*name), Color::secondary());
    else
        Glyphs::paint(painter, square, fallback_, Color::secondary());
}

namespace {

// Draws a held button as its brand logo: the label fades out, the logo in, both at the press scale.
class BrandPressEffect final : public QGraphicsEffect {
public:
    // The effect does not own the press. It listens to changed and asks for a repaint each time,
    // and passing itself as the context ends the connection when the effect is destroyed.
    BrandPressEffect(PressScale* press, QString id, qreal size, QObject* parent)
        : QGraphicsEffect(parent), press_(press), id_(std::move(id)), size_(size) {
        connect(press, &PressScale::changed, this, [this] { update(); });
    }

protected:
    void draw(QPainter* painter) override {
        // The press may be deleted while the effect is still installed; the QPointer is then null
        // and the button is drawn in its plain look.
        if (!press_) return drawSource(painter);
        const qreal held = qBound<qreal>(0, press_->progress(), 1);
        QPoint offset;
        const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        const QRectF bounds(offset, source.deviceIndependentSize());
        // Uses the unclamped progress, so an overshoot of the spring shows in the size while the
        // opacities stay between 0 and 1. A progress of 0.5 gives 0.96; 1.1 gives 0.912, with held
        // kept at 1.
        const qreal scale = 1.0 + (0.92 - 1.0) * press_->progress();
        painter->save();
        painter->translate(bounds.center());
        painter->scale(scale, scale);
        // Together with the first translate this makes the centre of the button the fixed point of
        // the scaling; without the pair the button would shrink towards the origin.
        painter->translate(-bounds.center());
        painter->setOpacity(painter->opacity() * (1.0 - held));
        painter->drawPixmap(offset, source);
        // Set outright, because the painter still carries the label's opacity. At 0.75 held, the
        // label was drawn with a factor of 0.25 and the logo follows at 0.75.
        painter->setOpacity(held);
        const QRectF square(bounds.center() - QPointF(size_ / 2, size_ / 2), QSizeF(size_, size_));
        if (held > 0) LogoView::paint(*painter, square, id_, "puzzlepiece.extension");
        painter->restore();
    }

private:
    // A guarded pointer, cleared by Qt when the press is destroyed, which is what the check at the
    // start of draw relies on.
    QPointer<PressScale> press_;
    QString id_;
    qreal size_;
};

}

namespace BrandPressStyle {

PressScale* apply(QAbstractButton* button, const QString& id, qreal size) {
    // The label swaps for the logo and both scale to 0.92; unlike the other press styles this one keeps
    // the scale even under the desktop's setting, and only its curve follows the motion rule.
    auto* press = new PressScale(button, {1.0, 1.0, 0.22, 0.7});
    // The button takes ownership of the effect and deletes any graphics effect it had before, so
    // this look cannot be combined with another effect on the same button.
    button->setGraphicsEffect(new BrandPressEffect(press, id, size, button));
    return press;
}

}

#include "moc_Logos.cpp"
