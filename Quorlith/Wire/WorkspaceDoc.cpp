/*
 * Reads the workspace document and the save answer from JSON, and derives from the document what
 * screens show. Sections are parsed once into a plain list in document order, and the const
 * methods work on that list without changing it. mainSectionKeys() sets which sections count as
 * main and their order; mainSections() follows it, and exportText() builds its text from that
 * result with headings from sectionTitle().
 */
#include "Quorlith/Wire/WorkspaceDoc.h"

#include "Quorlith/Wire/ServerText.h"

WorkspaceDoc::Section WorkspaceDoc::Section::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    Section section;
    section.key = r.string(QStringLiteral("key"));
    section.title = r.optString(QStringLiteral("title"));
    section.generated = r.optBool(QStringLiteral("generated"));
    section.max = r.optInteger(QStringLiteral("max"));
    section.chars = r.optInteger(QStringLiteral("chars"));
    section.text = r.optString(QStringLiteral("text"));
    section.updatedAt = r.optString(QStringLiteral("updatedAt"));
    return section;
}

WorkspaceDoc WorkspaceDoc::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    return WorkspaceDoc{r.list<Section>(QStringLiteral("sections"))};
}

// Built on the first call and shared by later ones, so the returned reference stays usable after
// the call.
const QStringList& WorkspaceDoc::mainSectionKeys() {
    static const QStringList keys{QStringLiteral("rules"), QStringLiteral("about"), QStringLiteral("voice"),
                                  QStringLiteral("goals")};
    return keys;
}

// Keys are matched case-sensitively: "rules" gives "Rules" from the table, while "RULES" goes
// through capitalizeWords().
QString WorkspaceDoc::sectionTitle(const QString& key) {
    if (key == QLatin1String("rules")) return QStringLiteral("Rules");
    if (key == QLatin1String("about")) return QStringLiteral("About the business");
    if (key == QLatin1String("voice")) return QStringLiteral("How we sound");
    if (key == QLatin1String("goals")) return QStringLiteral("What matters now");
    if (key == QLatin1String("team")) return QStringLiteral("Team");
    if (key == QLatin1String("notes_map")) return QStringLiteral("Notes map");
    if (key == QLatin1String("skills")) return QStringLiteral("Skills");
    if (key == QLatin1String("engines")) return QStringLiteral("Engines");
    return capitalizeWords(key);
}

QList<WorkspaceDoc::Section> WorkspaceDoc::mainSections() const {
    QList<Section> shown;
    // The keys drive the outer loop, so the document's own order has no effect: sections stored as
    // goals, rules come out as rules, goals.
    for (const QString& key : mainSectionKeys()) {
        for (const Section& section : sections) {
            if (section.key == key) {
                shown.append(section);
                // Without this, a key that occurs twice in the document would be shown and
                // exported twice.
                break;
            }
        }
    }
    return shown;
}

// Goes by the flag alone, so a main section marked as generated is in both lists. A missing flag
// counts as not generated.
QList<WorkspaceDoc::Section> WorkspaceDoc::generatedSections() const {
    QList<Section> generated;
    for (const Section& section : sections)
        if (section.isGenerated()) generated.append(section);
    return generated;
}

QString WorkspaceDoc::exportText() const {
    QStringList blocks;
    // A main section without text still gets its heading, followed by an empty body. With no main
    // sections the result is an empty string.
    for (const Section& section : mainSections())
        blocks.append(QStringLiteral("# ") + sectionTitle(section.key) + QStringLiteral("\n\n") +
                      section.textOrEmpty().trimmed());
    return blocks.join(QStringLiteral("\n\n"));
}

std::optional<QString> WorkspaceDoc::newestUpdate() const {
    // Compared as moments, not as texts: "…:00Z" and "…:00.500+01:00" do not sort by time as text.
    std::optional<QString> newest;
    std::optional<QDateTime> newestMoment;
    for (const Section& section : sections) {
        if (!section.updatedAt) continue;
        const std::optional<QDateTime> moment = parseISODate(section.updatedAt);
        // The first date found is taken even if unreadable, so there is an answer when none can be
        // parsed; the first readable one then replaces it. Equal moments keep the earlier
        // section's text. Example: 10:00Z followed by 11:30+02:00 keeps 10:00Z, because the second
        // is 09:30Z.
        const bool later = !newest || (moment && (!newestMoment || *moment > *newestMoment));
        if (later) {
            newest = section.updatedAt;
            newestMoment = moment;
        }
    }
    return newest;
}

WorkspaceSaveAnswer WorkspaceSaveAnswer::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    return WorkspaceSaveAnswer{r.optString(QStringLiteral("words")), r.optString(QStringLiteral("approvalId"))};
}
