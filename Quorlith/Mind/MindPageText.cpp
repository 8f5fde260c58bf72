/*
 * Words the Mind page from a State and searches the graph's nodes by name. Nothing is kept between
 * calls: time, zone and locale come in as arguments. In sentence() and statusLine() the first
 * matching case wins, so the order of the checks is part of the meaning.
 */
#include "Quorlith/Mind/MindPageText.h"

#include "Quorlith/Wire/LocaleText.h"
#include "Quorlith/Wire/MindLabels.h"
#include "Quorlith/Wire/ServerText.h"

namespace MindPageText {

QString sentence(const State& state, const QLocale& locale) {
    // A failure is admitted only when no summary is held; a held one goes on being worded below.
    if (state.failed && !state.brain) return QStringLiteral("I could not read what I know right now.");
    if (state.brain && state.brain->factCount) {
        const qint64 n = *state.brain->factCount;
        if (n == 0) return QStringLiteral("I do not know anything yet.");
        if (n == 1) return QStringLiteral("I know 1 thing about the business.");
        // A capped count gets a plus sign: 1234 reads "1,234+" in an English locale.
        return QStringLiteral("I know ") + LocaleText::grouped(n, locale) + (state.brain->capped ? QStringLiteral("+") : QString()) +
               QStringLiteral(" things about the business.");
    }
    // Reached when there is no count: a finished load then reads as knowing nothing, an unfinished
    // one as still reading.
    if (state.loaded) return QStringLiteral("I do not know anything yet.");
    return QStringLiteral("Reading what I know.");
}

std::optional<QString> freshnessLine(const std::optional<MindBrain>& brain, const QDateTime& now, const QTimeZone& zone,
                                     const QLocale& locale) {
    if (!brain) return std::nullopt;
    const std::optional<QDateTime> newest = parseISODate(brain->newestAt);
    // A date that does not parse drops the line rather than showing a wrong time.
    if (!newest) return std::nullopt;
    return QStringLiteral("Up to date as of ") + MindLabels::asOfText(*newest, now, zone, locale) + QLatin1Char('.');
}

std::optional<QString> statusLine(const State& state, const QDateTime& now, const QTimeZone& zone, const QLocale& locale) {
    // A missing summary, a missing count and a count of 0 all count as empty, but the invitation
    // waits for a load that finished without failing.
    const bool empty = !state.brain || !state.brain->factCount || *state.brain->factCount == 0;
    if (!state.failed && state.loaded && empty) return emptyInvitation;
    QStringList parts;
    if (std::optional<QString> fresh = freshnessLine(state.brain, now, zone, locale)) parts.append(*fresh);
    // No graph and a count of 0 both add nothing; only 1 takes the singular.
    if (state.needsLook) {
        const qsizetype k = *state.needsLook;
        if (k == 1) parts.append(QStringLiteral("1 needs a look."));
        else if (k > 1) parts.append(LocaleText::grouped(k, locale) + QStringLiteral(" need a look."));
    }
    if (parts.isEmpty()) return std::nullopt;
    return parts.join(QLatin1Char(' '));
}

QString searchText(const QString& query) { return trimSpacesAndTabs(query); }

QList<int> search(const OrbitGraph* graph, const QString& query) {
    QList<int> matches;
    if (!graph) return matches;
    const QString text = searchText(query);
    // Qt finds an empty text in every string, so without this return a blank query would list the
    // first notes.
    if (text.isEmpty()) return matches;  // an empty text is contained in nothing, as on the first platform
    // The results are positions in this graph's `nodes`, so they hold only for the graph that was
    // searched.
    for (int i = 0; i < graph->nodes.size() && matches.size() < searchLimit; ++i) {
        const OrbitGraph::Node& node = graph->nodes.at(i);
        const OrbitGraph::Mark mark = node.mark();
        if (mark != OrbitGraph::Mark::note && mark != OrbitGraph::Mark::doc) continue;
        if (node.name.contains(text, Qt::CaseInsensitive)) matches.append(i);
    }
    return matches;
}

QString seeInOrbit(const QString& query) {
    return QStringLiteral("See \u201C") + searchText(query) + QStringLiteral("\u201D in Orbit");
}

QString orbitLabel(const OrbitGraph& graph, const QLocale& locale) {
    qint64 notes = 0;
    qint64 bots = 0;
    for (const OrbitGraph::Node& node : graph.nodes) {
        const OrbitGraph::Mark mark = node.mark();
        // Documents are spoken of as notes; marks other than these and bots are not counted.
        if (mark == OrbitGraph::Mark::note || mark == OrbitGraph::Mark::doc) ++notes;
        else if (mark == OrbitGraph::Mark::bot) ++bots;
    }
    return QStringLiteral("Orbit. ") + LocaleText::grouped(notes, locale) + QStringLiteral(" notes around ") + QString::number(bots) +
           QStringLiteral(" bots. Opens full screen.");
}

}
