/*
 * Collects the text of running replies and reveals it little by little. `ingest` merges each
 * snapshot of a message into its cell, and `setEntry` stores the cell, marks it active while there
 * is more to come or show, and announces it. A clock-driven `revealTick` then moves the shown
 * count forward and schedules itself again until every active reply is settled and fully shown.
 * Counts are in grapheme clusters of the joined rounds, so a cut never splits a visible character;
 * views read the result through `shownText`.
 */
#include "Quorlith/Stores/Chat/LiveTextBook.h"

#include "Quorlith/Platform/SystemMotion.h"
#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/Stores/Chat/TokenSignpost.h"
#include "Quorlith/Wire/ChatRecords.h"

#include <QTextBoundaryFinder>

#include <cmath>

namespace {

// The short tick runs while text is moving, about 30 steps a second; the longer one while a
// running reply has nothing new to show.
constexpr int advancingTickMs = 33;
constexpr int waitingTickMs = 120;
// How far past the step's target the cut may move to reach a word end.
constexpr qsizetype wordEndReach = 12;

// The UTF-16 offsets at which the grapheme clusters of the text start, and the text's length last.
QList<qsizetype> graphemeBounds(const QString& text) {
    // There is one more offset than there are clusters, so the total is the size minus one. An "e"
    // with a combining accent followed by "x" gives 0, 2, 3: two clusters in three units. Empty
    // text gives just 0.
    QList<qsizetype> bounds;
    bounds.reserve(text.size() + 1);
    bounds.append(0);
    if (text.isEmpty()) return bounds;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() != -1) bounds.append(finder.position());
    return bounds;
}

qsizetype graphemeTotal(const QString& text) { return graphemeBounds(text).size() - 1; }

QString graphemeLeft(const QString& text, qsizetype count) {
    const QList<qsizetype> bounds = graphemeBounds(text);
    // A count at or past the total returns the whole text, so the lookup below stays inside the
    // list.
    if (count >= bounds.size() - 1) return text;
    return text.left(bounds.at(std::max<qsizetype>(0, count)));
}

// Occurrences of `needle` counted left to right without overlap.
qsizetype countApart(const QString& text, QLatin1String needle) {
    qsizetype count = 0;
    // Jumping by the needle's length makes "****" two marks, not three.
    for (qsizetype at = text.indexOf(needle); at != -1; at = text.indexOf(needle, at + needle.size())) ++count;
    return count;
}

}

// Motion is asked for through a function at each use, so a changed system setting counts from the
// next snapshot on.
LiveTextBook::LiveTextBook(ChatClock& clock, QObject* parent)
    : QObject(parent), clock_(clock), reduceMotion_([] { return SystemMotion::reduceMotion(); }) {}

// The shown count refers to this joined text, so counting and cutting must both go through here.
// Rounds "a", "" and " b " become "a", a blank line and "b".
QString LiveTextBook::joinedRounds(const QStringList& rounds) {
    QStringList kept;
    kept.reserve(rounds.size());
    for (const QString& round : rounds) {
        const QString trimmed = round.trimmed();
        if (!trimmed.isEmpty()) kept.append(trimmed);
    }
    return kept.join(QStringLiteral("\n\n"));
}

QStringList LiveTextBook::mergeRounds(const QStringList& rounds, const QString& body, bool isWorking) {
    // At least one round, so that `last()` below has something to read.
    QStringList work = rounds.isEmpty() ? QStringList{QString()} : rounds;
    const QString last = work.last().trimmed();
    if (!isWorking && !body.isEmpty()) return {body};  // the final text replaces every round
    // An empty body brings no text, so the rounds stay, also when the reply has just finished.
    if (body.isEmpty()) return rounds;
    if (last.isEmpty()) {
        work.last() = body;
        return work;
    }
    if (last.startsWith(body.trimmed())) return rounds;  // an older or equal snapshot of this round
    if (body.startsWith(last)) {                          // this round grew
        work.last() = body;
        return work;
    }
    // Something new: the whole answer so far sent as one body, or a new round.
    if (work.size() >= 2 && body.startsWith(joinedRounds(work))) return {body};
    // "Let me look." followed by "Found it." gives two rounds. If "Let me look.", a blank line and
    // "Found it. Done." then comes as one body, it starts with the joined rounds and replaces
    // both.
    work.append(body);
    return work;
}

QString LiveTextBook::closeOpenMarkdown(const QString& text) {
    // Inside an open code block the other marks are plain text, so only the fence is closed.
    if (countApart(text, QLatin1String("```")) % 2 == 1) return text + QStringLiteral("\n```");
    QString closed = text;
    if (countApart(closed, QLatin1String("**")) % 2 == 1) closed += QStringLiteral("**");
    // Closed fences add six backticks, an even number, and so do not upset this count.
    if (closed.count(QLatin1Char('`')) % 2 == 1) closed += QLatin1Char('`');
    return closed;
}

qsizetype LiveTextBook::nextShown(const QString& joined, qsizetype shown, bool settled) {
    const QList<qsizetype> bounds = graphemeBounds(joined);
    const qsizetype total = bounds.size() - 1;
    if (shown >= total) return total;
    const qsizetype backlog = total - shown;
    // A running reply with 120 hidden clusters moves by 10. A settled one of 360 starts with 72;
    // with 30 left it still moves by 10, as the share of the total keeps the end from crawling.
    qsizetype step = settled ? std::max(backlog / 5, total / 36) : backlog / 12;
    if (step < 3) step = 2;
    const qsizetype target = shown + step;
    if (target >= total) return total;
    // Move the cut to a word end: the first whitespace among the next 12 characters stays hidden.
    for (qsizetype position = target; position < target + wordEndReach; ++position) {
        if (position >= total) return total;
        // In "Hello world again" from 0 the target is 2, and the first space is at 5, so "Hello"
        // appears whole. `bounds` turns the cluster number into a string offset.
        if (joined.at(bounds.at(position)).isSpace()) return position;
    }
    // No space within reach, as in a long link: the cut lands 12 past the target.
    return target + wordEndReach;
}

void LiveTextBook::ingest(const AskThreadMessage& message) {
    if (message.role == QLatin1String("user")) return;
    // A late snapshot must not bring back text that was frozen by a stop.
    if (stopped_.contains(message.id)) return;
    const bool isWorking = message.isWorking();
    auto found = cells_.constFind(message.id);
    Entry entry;
    if (found == cells_.constEnd()) {
        if (!isWorking) return;  // first seen finished: the row shows the message's own body
        entry.started = clock_.now();
    } else {
        // A copy, so that `setEntry` can compare the new state with the stored one.
        entry = *found;
    }

    if (entry.settled && !isWorking) {
        // A finished reply's text replaced wholesale; steps and times stay.
        if (message.body.isEmpty() || message.body.trimmed() == joinedRounds(entry.rounds)) return;
        entry.rounds = {message.body};
        // If 50 clusters were shown and the new text has 30, the count drops to 30; if it is
        // longer, the reveal goes on from 50.
        entry.shown = std::min(graphemes(message.id, entry).bounds.size() - 1, entry.shown);
        setEntry(message.id, entry);
        startRevealIfNeeded();
        return;
    }

    entry.rounds = mergeRounds(entry.rounds, message.body, isWorking);

    std::optional<QString> line;
    if (message.stepTool) line = message.stepTool->verb.isEmpty() ? message.stepTool->displayName : message.stepTool->verb;
    else line = message.step;
    // Snapshots repeat the current step, so only a line different from the last one is added. A
    // step that returns after another is listed again.
    if (line && !line->isEmpty() && (entry.steps.isEmpty() || entry.steps.last() != *line)) {
        entry.steps.append(*line);
        std::optional<QString> logo;
        if (message.stepTool) logo = message.stepTool->connectorId ? *message.stepTool->connectorId : message.stepTool->logoUrl;
        // Appended even when there is no logo, which keeps the logos in line with the steps.
        entry.stepLogos.append(logo);
    }

    if (!isWorking) {
        entry.settled = true;
        // Only the first finish sets the time.
        if (!entry.finished) entry.finished = clock_.now();
    }
    const qsizetype total = graphemes(message.id, entry).bounds.size() - 1;
    // With reduced motion all text shows at once. Otherwise the count stays, cut back if the
    // merged text got shorter.
    entry.shown = reduceMotion_() ? total : std::min(total, entry.shown);
    setEntry(message.id, entry);
    startRevealIfNeeded();
}

// The cached cut points hold only while the joined text is the same; new text replaces them along
// with the cached shown text. The reference points into the hash, so it must not be kept across a
// call that may insert or clear.
LiveTextBook::Graphemes& LiveTextBook::graphemes(const QString& id, const Entry& entry) const {
    QString joined = joinedRounds(entry.rounds);
    const auto found = graphemes_.find(id);
    if (found != graphemes_.end() && found->joined == joined) return *found;
    // The replies being written or revealed now; more than this are long finished ones.
    if (graphemes_.size() >= 64) graphemes_.clear();
    QList<qsizetype> bounds = graphemeBounds(joined);
    return *graphemes_.insert(id, Graphemes{std::move(joined), std::move(bounds)});
}

void LiveTextBook::setEntry(const QString& id, const Entry& entry) {
    auto found = cells_.find(id);
    if (found == cells_.end()) {
        cells_.insert(id, entry);
    } else {
        // An equal entry sends no signal, so repeated snapshots cause no redraw.
        if (*found == entry) return;
        *found = entry;
    }
    if (!entry.settled || entry.shown < graphemes(id, entry).bounds.size() - 1) active_.insert(id);
    else active_.remove(id);
    Q_EMIT entryChanged(id);
}

void LiveTextBook::startRevealIfNeeded() {
    // One chain of ticks serves all replies; a second would double the speed.
    if (revealScheduled_) return;
    revealScheduled_ = true;
    clock_.after(0, this, [this] { revealTick(); });
}

void LiveTextBook::revealTick() {
    bool advanced = false;
    bool waiting = false;
    // A copy, because finished ids leave `active_` inside the loop.
    const QList<QString> ids(active_.begin(), active_.end());
    for (const QString& id : ids) {
        auto found = cells_.find(id);
        if (found == cells_.end()) continue;
        Entry& entry = *found;
        const Graphemes& text = graphemes(id, entry);
        const qsizetype total = text.bounds.size() - 1;
        if (entry.shown < total) {
            TokenSignpost signpost;
            entry.shown = nextShown(text.joined, entry.shown, entry.settled);
            // An unsettled reply stays active even when fully shown, since more text may follow.
            if (entry.settled && entry.shown >= total) active_.remove(id);
            Q_EMIT entryChanged(id);
            signpost.end();
            advanced = true;
        } else if (entry.settled) {
            active_.remove(id);
        }
        if (!entry.settled) waiting = true;
    }
    if (advanced) {
        clock_.after(advancingTickMs, this, [this] { revealTick(); });
    } else if (waiting) {
        clock_.after(waitingTickMs, this, [this] { revealTick(); });
    } else {
        revealScheduled_ = false;  // everything settled and shown; the next ingest starts it again
    }
}

QString LiveTextBook::shownText(const AskThreadMessage& message) const {
    auto found = cells_.constFind(message.id);
    if (found == cells_.constEnd()) return message.body;
    Graphemes& text = graphemes(message.id, *found);
    // The cut and closed text is reused until the count or the settled state changes.
    if (text.shownCount == found->shown && text.shownSettled == found->settled) return text.shown;
    const qsizetype total = text.bounds.size() - 1;
    const QString shown = found->shown >= total ? text.joined : text.joined.left(text.bounds.at(std::max<qsizetype>(0, found->shown)));
    // Marks are closed only while text is hidden or still to come; a finished reply is shown as it
    // was written.
    text.shown = found->shown < total || !found->settled ? closeOpenMarkdown(shown) : shown;
    text.shownCount = found->shown;
    text.shownSettled = found->settled;
    return text.shown;
}

bool LiveTextBook::isLive(const AskThreadMessage& message) const {
    if (stopped_.contains(message.id)) return false;
    if (message.isWorking()) return true;
    auto found = cells_.constFind(message.id);
    if (found == cells_.constEnd()) return false;
    // A finished reply stays live until its last cluster is shown.
    return found->shown < graphemes(message.id, *found).bounds.size() - 1;
}

std::optional<int> LiveTextBook::elapsedSeconds(const AskThreadMessage& message) const {
    auto found = cells_.constFind(message.id);
    if (found == cells_.constEnd() || !found->finished) return std::nullopt;
    const double seconds = double(found->started.msecsTo(*found->finished)) / 1000.0;
    // 1499 ms gives 1 and 1500 ms gives 2; 200 ms would round to 0 and is raised to 1.
    return std::max(1, int(std::round(seconds)));
}

std::optional<LiveTextBook::Entry> LiveTextBook::entryFor(const QString& id) const {
    auto found = cells_.constFind(id);
    if (found == cells_.constEnd()) return std::nullopt;
    return *found;
}

QList<std::optional<QString>> LiveTextBook::stepsWithLogos(const AskThreadMessage& message) const {
    auto found = cells_.constFind(message.id);
    if (found == cells_.constEnd()) return {};
    QList<std::optional<QString>> logos;
    logos.reserve(found->steps.size());
    for (qsizetype i = 0; i < found->steps.size(); ++i)
        logos.append(i < found->stepLogos.size() ? found->stepLogos.at(i) : std::nullopt);
    return logos;
}

void LiveTextBook::markStopped(const QString& id) {
    if (!stopped_.contains(id)) {
        // Remembered even for an id with no cell yet, so `ingest` will not start one later.
        stopped_.insert(id);
        Q_EMIT stoppedChanged();
    }
    auto found = cells_.constFind(id);
    if (found == cells_.constEnd()) return;
    Entry entry = *found;
    const QString frozen = graphemeLeft(joinedRounds(entry.rounds), entry.shown);
    entry.rounds = {frozen};
    // Counted anew because joining trims: "Hello " shown as 6 clusters becomes "Hello" with 5.
    entry.shown = graphemeTotal(joinedRounds(entry.rounds));
    // Settled with the count at the total, the entry leaves the active set. No finish time is set
    // here, so a reply stopped midway has no elapsed seconds.
    entry.settled = true;
    setEntry(id, entry);
}

#include "moc_LiveTextBook.cpp"
