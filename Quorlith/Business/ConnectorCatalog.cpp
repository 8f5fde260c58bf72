/*
 * Turns the service's connector records into the lists to show, filling gaps from a fixed table of
 * known connectors. lists() drives the work: it drops records that are not to be listed, adds
 * placeholders, merges entries of the same name and applies the search, then sorts, groups by
 * category and chooses the best picks. Merging and sorting both judge a connector by the stage
 * that connectorStageWords() gives it. The tables are built on first use and stay constant after
 * that.
 */
#include "Quorlith/Business/ConnectorCatalog.h"

#include "Quorlith/Wire/ServerText.h"

#include <QSet>
#include <algorithm>

namespace ConnectorCatalog {

namespace {

Entry e(const char* id, const char* name, const char* category) {
    return {QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(category)};
}

const QSet<QString>& modelMakerIDs() {
    static const QSet<QString> ids{QStringLiteral("anthropic"), QStringLiteral("openai"), QStringLiteral("openrouter")};
    return ids;
}

// Matched exactly by isListed(), and overruled when a record is public. The ids of catchAllIDs()
// are here too, so a connector with one of those ids reaches the catch-all list only when it is
// public.
const QSet<QString>& hiddenIDs() {
    static const QSet<QString> ids{QStringLiteral("api-key-service"), QStringLiteral("claude-code-mcp"), QStringLiteral("codex-mcp"),
                                   QStringLiteral("mcp"), QStringLiteral("push"), QStringLiteral("sign-in"), QStringLiteral("sign_in"),
                                   QStringLiteral("webhook-in"), QStringLiteral("database"), QStringLiteral("custom"),
                                   QStringLiteral("custom-api"), QStringLiteral("any-api")};
    return ids;
}

const QSet<QString>& catchAllIDs() {
    static const QSet<QString> ids{QStringLiteral("mcp"), QStringLiteral("api-key-service"), QStringLiteral("custom"),
                                   QStringLiteral("custom-api"), QStringLiteral("any-api")};
    return ids;
}

const QSet<QString>& microsoftFamilyIDs() {
    static const QSet<QString> ids{QStringLiteral("outlook-mail"), QStringLiteral("outlook"), QStringLiteral("outlook-calendar"),
                                   QStringLiteral("microsoft-teams"), QStringLiteral("onedrive")};
    return ids;
}

const QHash<QString, int>& popularRanks() {
    // A connector's rank is its place in this array: gmail is 0, slack 3, x-fernhook 31. Inserting
    // an id moves those behind it down.
    static const QHash<QString, int> ranks = [] {
        const char* const ids[] = {"gmail", "google-calendar", "google-drive", "slack", "microsoft-365", "outlook-mail", "outlook",
                                   "outlook-calendar", "microsoft-teams", "notion", "stripe", "quickbooks", "shopify", "hubspot",
                                   "salesforce", "zoom", "calendly", "cal-com", "github", "linear", "asana", "google-business-profile",
                                   "google-analytics", "search-console", "meta-ads", "instagram", "instagram-fernhook", "facebook",
                                   "linkedin", "linkedin-fernhook", "x", "x-fernhook"};
        QHash<QString, int> made;
        int position = 0;
        for (const char* id : ids) made.insert(QString::fromLatin1(id), position++);
        return made;
    }();
    return ranks;
}

// Preference when merging (smaller wins) and the default rank when sorting, by stage.
int mergePreference(ConnectorStage stage) {
    // Signing in and entering a key tie at 2, so neither replaces the other in a merge. With no
    // default case, a compiler can warn when a stage is added to the enum but not here.
    switch (stage) {
    case ConnectorStage::connected: return 0;
    case ConnectorStage::signInAgain: return 1;
    case ConnectorStage::needsSignIn:
    case ConnectorStage::needsKey: return 2;
    case ConnectorStage::needsSetup: return 3;
    }
    return 3;
}

// Gives 1000 to 1003, past the 0 to 31 of popularRanks(), so connectors found in neither place
// follow the popular ones and go by stage among themselves.
qint64 defaultRank(ConnectorStage stage) { return 1000 + mergePreference(stage); }

// The record's own rank wins, then the popular table, then the stage. A slack record with rank 50
// gets 50, without one 3; an unknown id that needs a key gets 1002.
qint64 rankOf(const ConnectorStatus& c, ConnectorStage stage) {
    if (c.rank) return *c.rank;
    const auto it = popularRanks().constFind(c.id);
    if (it != popularRanks().constEnd()) return *it;
    return defaultRank(stage);
}

}  // namespace

// Ids and names decide whether a service record already covers an entry, so a changed spelling can
// bring up a placeholder beside the real connector. A category must be a key of groups() for the
// entry to land in a group.
const QList<Entry>& all() {
    static const QList<Entry> entries{
        e("gmail", "Gmail", "chat_email"), e("microsoft-365", "Microsoft 365", "chat_email"), e("outlook-mail", "Outlook", "chat_email"),
        e("microsoft-teams", "Microsoft Teams", "chat_email"), e("slack", "Slack", "chat_email"), e("discord", "Discord", "chat_email"),
        e("whatsapp", "WhatsApp", "chat_email"), e("telegram", "Telegram", "chat_email"), e("google-chat", "Google Chat", "chat_email"),
        e("resend", "Resend", "chat_email"),
        e("google-calendar", "Google Calendar", "calendar"), e("outlook-calendar", "Outlook Calendar", "calendar"),
        e("icloud-calendar", "iCloud Calendar", "calendar"), e("calendly", "Calendly", "calendar"), e("cal-com", "Cal.com", "calendar"),
        e("acuity", "Acuity Scheduling", "calendar"), e("google-meet", "Google Meet", "calendar"), e("google-tasks", "Google Tasks", "calendar"),
        e("hubspot", "HubSpot", "crm"), e("salesforce", "Salesforce", "crm"), e("pipedrive", "Pipedrive", "crm"),
        e("gohighlevel", "GoHighLevel", "crm"), e("close", "Close", "crm"), e("google-contacts", "Google Contacts", "crm"),
        e("stripe", "Stripe", "payments"), e("square", "Square", "payments"), e("paypal", "PayPal", "payments"), e("mercury", "Mercury", "payments"),
        e("quickbooks", "QuickBooks", "accounting"), e("xero", "Xero", "accounting"),
        e("twilio", "Twilio", "voice"), e("vonage", "Vonage", "voice"), e("ringcentral", "RingCentral", "voice"), e("telnyx", "Telnyx", "voice"),
        e("retell", "Retell", "voice"),
        e("typeform", "Typeform", "forms"), e("jotform", "Jotform", "forms"), e("google-forms", "Google Forms", "forms"), e("tally", "Tally", "forms"),
        e("pandadoc", "PandaDoc", "documents"), e("docusign", "Docusign", "documents"), e("qwilr", "Qwilr", "documents"),
        e("proposify", "Proposify", "documents"), e("google-docs", "Google Docs", "documents"), e("google-sheets", "Google Sheets", "documents"),
        e("google-drive", "Google Drive", "storage"), e("dropbox", "Dropbox", "storage"), e("onedrive", "OneDrive", "storage"),
        e("instagram", "Instagram", "social"), e("linkedin", "LinkedIn", "social"), e("x", "X", "social"), e("youtube", "YouTube", "social"),
        e("google-business-profile", "Google Business Profile", "ads"), e("google-ads", "Google Ads", "ads"), e("meta-ads", "Meta Ads", "ads"),
        e("google-analytics", "Google Analytics", "ads"), e("search-console", "Google Search Console", "ads"),
        e("google-tag-manager", "Google Tag Manager", "ads"), e("youtube-analytics", "YouTube Analytics", "ads"),
        e("github", "GitHub", "code_agents"),
        e("vercel", "Vercel", "platform"), e("google-workspace-admin", "Google Workspace Admin", "platform"),
        e("anthropic", "Claude", "models"), e("openai", "ChatGPT", "models"), e("openrouter", "OpenRouter", "models"),
    };
    return entries;
}

// Filters the full table, so names and categories have one source and the makers keep the table's
// order.
QList<Entry> modelMakers() {
    QList<Entry> makers;
    for (const Entry& entry : all())
        if (modelMakerIDs().contains(entry.id)) makers.append(entry);
    return makers;
}

// The groups appear in this order. A category without a row here is still counted by lists() but
// gets no group, and a row without connectors is skipped.
const QList<Group>& groups() {
    static const QList<Group> table{
        {QStringLiteral("chat_email"), QStringLiteral("Email and chat"), QStringLiteral("envelope")},
        {QStringLiteral("calendar"), QStringLiteral("Calendars"), QStringLiteral("calendar")},
        {QStringLiteral("crm"), QStringLiteral("CRM"), QStringLiteral("person.text.rectangle")},
        {QStringLiteral("payments"), QStringLiteral("Payments"), QStringLiteral("creditcard")},
        {QStringLiteral("voice"), QStringLiteral("Phone and texts"), QStringLiteral("phone")},
        {QStringLiteral("forms"), QStringLiteral("Forms"), QStringLiteral("list.bullet.rectangle")},
        {QStringLiteral("documents"), QStringLiteral("Quotes and e-signatures"), QStringLiteral("signature")},
        {QStringLiteral("accounting"), QStringLiteral("Accounting"), QStringLiteral("building.columns")},
        {QStringLiteral("storage"), QStringLiteral("Files"), QStringLiteral("folder")},
        {QStringLiteral("social"), QStringLiteral("Social"), QStringLiteral("person.2.wave.2")},
        {QStringLiteral("ads"), QStringLiteral("Ads and analytics"), QStringLiteral("megaphone")},
        {QStringLiteral("automation"), QStringLiteral("Automation"), QStringLiteral("bolt")},
        {QStringLiteral("code_agents"), QStringLiteral("Coding tools"), QStringLiteral("chevron.left.forwardslash.chevron.right")},
        {QStringLiteral("models"), QStringLiteral("AI models"), QStringLiteral("cpu")},
        {QStringLiteral("platform"), QStringLiteral("Platform"), QStringLiteral("server.rack")},
    };
    return table;
}

// Joins the parts that are present into one lower-case text and returns the first kind with a
// keyword in it, so the order of kinds matters: "Lawn care" holds both "lawn" and "law", and is
// "home" because that kind is tried before "professional".
std::optional<QString> businessKind(const std::optional<QString>& trade, const std::optional<QString>& business,
                                    const std::optional<QString>& host) {
    QStringList parts;
    for (const std::optional<QString>* part : {&trade, &business, &host})
        if (*part) parts.append(**part);
    const QString text = parts.join(QLatin1Char(' ')).toLower();
    if (text.isEmpty()) return std::nullopt;
    struct Kind {
        const char* name;
        QList<const char*> keywords;
    };
    // Keywords match anywhere in the text, so the stem "plumb" covers plumber and plumbing. The
    // space in "bar " keeps out words like "barn"; for trade "wine bar" and business "Luna" the
    // join supplies it.
    static const QList<Kind> kinds{
        {"home", {"roof", "hvac", "plumb", "electric", "landscap", "restoration", "cleaning", "contractor", "remodel", "paint", "pest", "lawn", "garage"}},
        {"beauty", {"salon", "barber", "lash", "spa", "beauty", "nail", "brow", "medspa", "aesthetic", "hair", "massage", "fitness", "pilates", "yoga"}},
        {"professional", {"law", "attorney", "legal", "account", "cpa", "tax", "consult", "insurance", "realt", "mortgage", "loan"}},
        {"food", {"restaurant", "cafe", "coffee", "bakery", "catering", "food", "bar ", "grill", "pizza", "truck"}},
    };
    for (const Kind& kind : kinds)
        for (const char* keyword : kind.keywords)
            if (text.contains(QLatin1String(keyword))) return QString::fromLatin1(kind.name);
    return std::nullopt;
}

// Lists ids in the order they are offered; an absent or unknown kind gets the last list. lists()
// skips an id that is not among the visible connectors, so fewer may be shown.
QStringList picks(const std::optional<QString>& kind) {
    const QString k = kind.value_or(QString());
    if (k == QLatin1String("home"))
        return {QStringLiteral("gmail"), QStringLiteral("google-calendar"), QStringLiteral("google-business-profile"),
                QStringLiteral("quickbooks"), QStringLiteral("stripe"), QStringLiteral("instagram")};
    if (k == QLatin1String("beauty"))
        return {QStringLiteral("instagram"), QStringLiteral("google-calendar"), QStringLiteral("square"), QStringLiteral("stripe"),
                QStringLiteral("gmail"), QStringLiteral("acuity")};
    if (k == QLatin1String("professional"))
        return {QStringLiteral("gmail"), QStringLiteral("microsoft-365"), QStringLiteral("google-calendar"), QStringLiteral("docusign"),
                QStringLiteral("quickbooks"), QStringLiteral("calendly")};
    if (k == QLatin1String("food"))
        return {QStringLiteral("square"), QStringLiteral("instagram"), QStringLiteral("google-business-profile"), QStringLiteral("gmail"),
                QStringLiteral("stripe"), QStringLiteral("whatsapp")};
    return {QStringLiteral("gmail"), QStringLiteral("google-calendar"), QStringLiteral("stripe"), QStringLiteral("quickbooks"),
            QStringLiteral("slack"), QStringLiteral("instagram")};
}

// Makes the key under which two names count as the same: "Cal.com" and "Cal Com" both become
// "calcom".
QString normalizedName(const QString& name) {
    QString kept;
    const QString lower = name.toLower();
    // Code points, not UTF-16 units: a letter outside the basic plane is one letter.
    for (char32_t point : lower.toUcs4()) {
        const QChar::Category category = QChar::category(point);
        // Relies on the letter categories standing side by side in QChar::Category, and the number
        // categories likewise, so that two ranges cover them.
        const bool letterOrNumber = (category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other) ||
                                    (category >= QChar::Number_DecimalDigit && category <= QChar::Number_Other);
        if (letterOrNumber) kept.append(QString::fromUcs4(&point, 1));
    }
    return kept;
}

bool isCatchAll(const ConnectorStatus& c) {
    // The space after "any" matters: "Any API" matches, "Anytype" does not.
    return catchAllIDs().contains(c.id) || c.name.toLower().startsWith(QLatin1String("any "));
}

// The order of the tests is the rule. A host is refused first, even a public one, unless its id is
// fernhook or its category is models. Then public admits a record, and the rest are judged by id:
// "slack-fernhook" and "tool-search" stay out unless public.
bool isListed(const ConnectorStatus& c) {
    if (c.kind == QLatin1String("host") && c.id != QLatin1String("fernhook") && c.category != QLatin1String("models")) return false;
    if (c.public_ == true) return true;
    return !(hiddenIDs().contains(c.id) || c.id.endsWith(QLatin1String("-fernhook")) || c.id.startsWith(QLatin1String("tool-")));
}

// Offers the table entries that no record covers by id or by normalized name. lists() passes all
// records rather than the listed ones, so a hidden connector also keeps its placeholder away.
QList<ConnectorStatus> catalogPlaceholders(const QList<ConnectorStatus>& connectors, bool includeAll) {
    QSet<QString> ids;
    QSet<QString> names;
    bool hasModels = false;
    for (const ConnectorStatus& c : connectors) {
        ids.insert(c.id);
        names.insert(normalizedName(c.name));
        if (c.category == QLatin1String("models")) hasModels = true;
    }
    QList<Entry> source;
    if (includeAll) {
        // One record in the models category leaves out the table's whole category: with just
        // openai present, Claude and OpenRouter get no placeholder.
        for (const Entry& entry : all())
            if (!(hasModels && entry.category == QLatin1String("models"))) source.append(entry);
    } else {
        source = modelMakers();
    }
    QList<ConnectorStatus> placeholders;
    for (const Entry& entry : source) {
        if (ids.contains(entry.id) || names.contains(normalizedName(entry.name))) continue;
        ConnectorStatus p;
        p.id = entry.id;
        p.name = entry.name;
        p.category = entry.category;
        p.kind = QStringLiteral("oauth");
        p.state = QStringLiteral("needs_app_credentials");
        p.workspaceState = QStringLiteral("needs_setup");
        p.workspaceWords = QStringLiteral("Ask your bot and it will set this up with you.");
        placeholders.append(p);
    }
    return placeholders;
}

// Keeps one connector per normalized name, at the place where that name first appeared. Having a
// logo decides first, then the smaller mergePreference(); on a tie the one already held stays, so
// input order matters. An empty hasLogo leaves the choice to the stage.
QList<ConnectorStatus> dedupedByName(const QList<ConnectorStatus>& list, const HasLogo& hasLogo) {
    QList<ConnectorStatus> out;
    // Holds positions in out rather than pointers, which an append could leave dangling.
    QHash<QString, qsizetype> at;
    for (const ConnectorStatus& c : list) {
        const QString key = normalizedName(c.name);
        const auto it = at.constFind(key);
        if (it == at.constEnd()) {
            at.insert(key, out.size());
            out.append(c);
            continue;
        }
        ConnectorStatus& held = out[*it];
        const bool heldLogo = hasLogo && hasLogo(held.id);
        const bool newLogo = hasLogo && hasLogo(c.id);
        if (heldLogo != newLogo) {
            if (newLogo) held = c;
            continue;
        }
        if (mergePreference(connectorStageWords(c).stage) < mergePreference(connectorStageWords(held).stage)) held = c;
    }
    return out;
}

// Must stay in step with the comparison in sorted(), which applies the same order to prepared
// keys. Connected outweighs rank, so a connected connector ranked 1000 goes ahead of an
// unconnected gmail at 0.
bool connectorOrder(const ConnectorStatus& a, const ConnectorStatus& b) {
    const ConnectorStage sa = connectorStageWords(a).stage;
    const ConnectorStage sb = connectorStageWords(b).stage;
    const int ca = sa == ConnectorStage::connected ? 0 : 1;
    const int cb = sb == ConnectorStage::connected ? 0 : 1;
    if (ca != cb) return ca < cb;
    const qint64 ra = rankOf(a, sa);
    const qint64 rb = rankOf(b, sb);
    if (ra != rb) return ra < rb;
    return a.name.toLower() < b.name.toLower();
}

QList<ConnectorStatus> sorted(QList<ConnectorStatus> list) {
    // Each connector's stage, rank and folded name once, not in every comparison: the stage's words are
    // made anew each time they are asked for, and a search sorts the whole list per keystroke.
    struct Keyed {
        bool connected;
        qint64 rank;
        QString name;
        qsizetype at;
    };
    QList<Keyed> keys;
    keys.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        const ConnectorStage stage = connectorStageWords(list.at(i)).stage;
        keys.append({stage == ConnectorStage::connected, rankOf(list.at(i), stage), list.at(i).name.toLower(), i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
        if (a.connected != b.connected) return a.connected;
        if (a.rank != b.rank) return a.rank < b.rank;
        return a.name < b.name;
    });
    QList<ConnectorStatus> out;
    out.reserve(list.size());
    // Each index occurs once, so nothing is moved from twice. QList detaches before the first
    // write, so the caller's list stays whole; lists() still needs its own for the best picks.
    for (const Keyed& key : keys) out.append(std::move(list[key.at]));
    return out;
}

// Moves microsoft-365 to just before the first of its family standing ahead of it: slack, outlook,
// onedrive, microsoft-365 becomes slack, microsoft-365, outlook, onedrive. Otherwise the list
// comes back unchanged. It has to run after sorting, which would undo the move.
QList<ConnectorStatus> placeMicrosoft365(QList<ConnectorStatus> list) {
    qsizetype m365 = -1;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i).id == QLatin1String("microsoft-365")) {
            m365 = i;
            break;
        }
    if (m365 < 0) return list;
    for (qsizetype i = 0; i < m365; ++i)
        if (microsoftFamilyIDs().contains(list.at(i).id)) {
            ConnectorStatus moved = list.takeAt(m365);
            list.insert(i, std::move(moved));
            break;
        }
    return list;
}

// The groups, counts, shown list and best picks are all drawn from visible, so a search narrows
// each of them. The catch-alls are taken from the listed records instead and ignore the search.
Lists lists(const Inputs& in, const HasLogo& hasLogo) {
    Lists out;
    QList<ConnectorStatus> listed;
    for (const ConnectorStatus& c : in.connectors)
        if (isListed(c)) listed.append(c);

    QList<ConnectorStatus> merged = listed;
    // Placeholders wait for loaded, since until then a missing record may simply not have arrived.
    // After a failure only the model makers are offered.
    if (in.loaded) merged.append(catalogPlaceholders(in.connectors, !in.failed));
    merged = dedupedByName(merged, hasLogo);
    const QString query = trimInlineSpace(in.query);
    for (const ConnectorStatus& c : merged) {
        if (isCatchAll(c)) continue;
        if (!query.isEmpty() && !c.name.contains(query, Qt::CaseInsensitive) && !c.summary.contains(query, Qt::CaseInsensitive)) continue;
        out.visible.append(c);
    }
    for (const ConnectorStatus& c : dedupedByName(listed, hasLogo))
        if (isCatchAll(c)) out.catchAll.append(c);

    QList<ConnectorStatus> ordered = sorted(out.visible);
    QHash<QString, QList<ConnectorStatus>> byCategory;
    for (const ConnectorStatus& c : ordered) {
        byCategory[c.category].append(c);
        // Counts what is left after the search, whichever category in.category selects.
        out.counts[c.category] += 1;
    }
    for (const Group& group : groups()) {
        const auto it = byCategory.constFind(group.key);
        if (it == byCategory.constEnd()) continue;
        out.groupsWithConnectors.append(group);
        out.byGroup.insert(group.key, placeMicrosoft365(*it));
    }
    if (in.category) out.shown = placeMicrosoft365(byCategory.value(*in.category));
    else out.shown = placeMicrosoft365(ordered);

    QList<ConnectorStatus> picked;
    // Searches visible, so a placeholder can be a pick while a catch-all cannot.
    for (const QString& id : picks(businessKind(in.trade, in.business, in.host))) {
        const auto found = std::find_if(out.visible.cbegin(), out.visible.cend(), [&](const ConnectorStatus& c) { return c.id == id; });
        if (found != out.visible.cend()) picked.append(*found);
    }
    // Brings connected picks forward and changes nothing else: gmail, google-calendar, stripe with
    // only stripe connected becomes stripe, gmail, google-calendar. The sort must be stable for
    // the rest to keep the order of picks().
    std::stable_sort(picked.begin(), picked.end(), [](const ConnectorStatus& a, const ConnectorStatus& b) {
        return connectorStageWords(a).stage == ConnectorStage::connected && connectorStageWords(b).stage != ConnectorStage::connected;
    });
    out.bestPicks = placeMicrosoft365(picked);
    return out;
}

}  // namespace ConnectorCatalog
