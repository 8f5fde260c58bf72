/*
 * Turns the answers Home holds into the counts, sentences and rows it shows. The functions keep no
 * state: the time, the hour and the locale come in as arguments, so the same input gives the same
 * result. Optional results keep "not known" apart from zero, which matters where a count is put
 * into words: headline() takes such an optional count, as pendingCount() gives it. The done list
 * of doneToday() still holds failed events, and statusLine() counts failures in the list it is
 * given.
 */
#include "Quorlith/Stores/Work/HomeRules.h"

#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Wire/LocaleText.h"
#include "Quorlith/Wire/ServerText.h"

#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace HomeRules {

namespace {

// Any outcome not named here, an unknown one included, counts as finished.
bool unfinished(const QString& outcome) {
    return outcome == QLatin1String("running") || outcome == QLatin1String("pending") || outcome == QLatin1String("in_progress");
}

// The start of `now`'s day in `now`'s own time zone.
QDateTime startOfDay(const QDateTime& now) { return now.date().startOfDay(now.timeZone()); }

// Compares moments, not date texts. At 09:00 in a zone two hours ahead of UTC, an event at 23:30
// UTC the evening before is 01:30 local time and counts as today. There is no upper bound, so a
// time after now counts too; a text that does not parse does not.
bool today(const QString& at, const QDateTime& now) {
    const std::optional<QDateTime> when = parseISODate(at);
    return when && *when >= startOfDay(now);
}

QString things(qsizetype count) {
    return count == 1 ? QStringLiteral("1 thing") : QString::number(count) + QStringLiteral(" things");
}

}  // namespace

// The approvals list decides whenever it was read, even when it is empty: no approvals and a brief
// that says 3 give 0. The brief's count is only the fallback, and no value means that neither
// source is there.
std::optional<int> pendingCount(const std::optional<WorldHome>& home) {
    if (!home) return std::nullopt;
    if (home->approvals) return int(pendingApprovals(home).size());
    if (home->brief && home->brief->needsYouCount) return int(*home->brief->needsYouCount);
    return std::nullopt;
}

QList<Approval> pendingApprovals(const std::optional<WorldHome>& home) {
    QList<Approval> pending;
    if (!home || !home->approvals) return pending;
    for (const Approval& approval : *home->approvals)
        if (approval.status == QLatin1String("pending")) pending.append(approval);
    // Newest first; the stable sort leaves approvals with equal createdAt in the order of the
    // answer.
    std::stable_sort(pending.begin(), pending.end(), [](const Approval& a, const Approval& b) { return a.createdAt > b.createdAt; });
    return pending;
}

// Events that were not read give the same empty list as a day without events, so a caller cannot
// tell the two apart from the result.
QList<AgentEvent> doneToday(const std::optional<WorldHome>& home, const QDateTime& now) {
    QList<AgentEvent> done;
    if (!home || !home->events) return done;
    for (const AgentEvent& event : *home->events)
        if (!unfinished(event.outcome) && today(event.at, now)) done.append(event);
    return done;
}

QList<AgentEvent> failedFirst(const QList<AgentEvent>& events) {
    QList<AgentEvent> ordered = events;
    // Order within both groups is kept: done A, failed B, done C, failed D becomes B, D, A, C.
    std::stable_partition(ordered.begin(), ordered.end(), [](const AgentEvent& e) { return e.outcome == QLatin1String("failed"); });
    return ordered;
}

QString doneHeader(int hour) { return hour < 12 ? QStringLiteral("Done overnight") : QStringLiteral("Done today"); }

QList<OpsTaskItem> runningItems(const std::optional<OpsTasksView>& ops) {
    QList<OpsTaskItem> items;
    if (!ops) return items;
    for (const OpsTaskItem& item : ops->working)
        if (!item.title.trimmed().isEmpty()) items.append(item);
    return items;
}

// Once the task lists are read they decide, even with a count of 0. The brief's own figure is used
// only without them.
int workingCount(const std::optional<WorldHome>& home, const std::optional<OpsTasksView>& ops) {
    if (ops)
        return int(std::count_if(ops->working.begin(), ops->working.end(),
                                 [](const OpsTaskItem& item) { return !trimSpacesAndTabs(item.title).isEmpty(); }));
    if (home && home->brief && home->brief->runningNow) return int(*home->brief->runningNow);
    return 0;
}

QString failedNote(const std::optional<WorldHome>& home) {
    if (!home || home->failed.isEmpty()) return {};
    return QStringLiteral("Could not read ") + home->failed.join(QStringLiteral(", ")) + QStringLiteral(". Press F5 to try again.");
}

// Hours up to 11 are morning, 12 to 16 afternoon, and 17 onward evening. Only the first word of
// the name is used, and a name that is empty or all spaces leaves the greeting bare, without a
// comma.
QString greeting(int hour, const QString& name) {
    QString words = hour < 12 ? QStringLiteral("Good morning") : hour < 17 ? QStringLiteral("Good afternoon") : QStringLiteral("Good evening");
    const QStringList pieces = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!pieces.isEmpty()) words += QStringLiteral(", ") + pieces.first();
    return words;
}

// A stopped team outranks any count. Without a count, a home that is there says the count could
// not be read, while no home at all gives a single space.
QString headline(const std::optional<WorldHome>& home, std::optional<int> pending) {
    if (home && home->state && !home->state->enabled) return QStringLiteral("Your team is stopped.");
    if (!pending) return home ? QStringLiteral("I could not read what needs you.") : QStringLiteral(" ");
    if (*pending == 0) return QStringLiteral("Nothing needs you.");
    if (*pending == 1) return QStringLiteral("1 thing needs you.");
    return QString::number(*pending) + QStringLiteral(" things need you.");
}

// With bots, three done events of which one failed, and two jobs working, the line reads "We
// finished 3 things today and are working on 2 right now. 1 thing failed. Click to see why." The
// hour matters only when nothing is done and nothing is working.
std::optional<QString> statusLine(const std::optional<WorldHome>& home, const QList<AgentEvent>& done, int working, bool hasBots,
                                  int hour) {
    if (!home) return std::nullopt;
    if (home->state && !home->state->enabled) return QStringLiteral("Nothing runs until it is turned back on.");
    const QString subject = hasBots ? QStringLiteral("We") : QStringLiteral("I");
    const QString verb = hasBots ? QStringLiteral("are") : QStringLiteral("am");
    QString line;
    if (working > 0)
        line = subject + QStringLiteral(" finished ") + things(done.size()) + QStringLiteral(" today and ") + verb +
               QStringLiteral(" working on ") + QString::number(working) + QStringLiteral(" right now.");
    else if (!done.isEmpty())
        line = subject + QStringLiteral(" finished ") + things(done.size()) + QStringLiteral(" today. Nothing is running right now.");
    else
        line = hour < 12 ? QStringLiteral("Nothing has run yet today. Tell me what to start.") : QStringLiteral("Nothing is running right now.");
    const auto failed = std::count_if(done.begin(), done.end(), [](const AgentEvent& e) { return e.outcome == QLatin1String("failed"); });
    if (failed == 1) line += QStringLiteral(" 1 thing failed. Click to see why.");
    else if (failed > 1) line += QLatin1Char(' ') + QString::number(failed) + QStringLiteral(" things failed. Click to see why.");
    return line;
}

// Drops the fraction toward zero, so 1999.9 gives 1999. An absent, infinite or NaN amount gives
// nothing.
std::optional<qint64> wholeCents(std::optional<double> cents) {
    if (!cents || !std::isfinite(*cents)) return std::nullopt;
    const double whole = std::trunc(*cents);
    // 2^63 is exact as a double; anything at or past it (or below -2^63) does not fit.
    constexpr double limit = 9223372036854775808.0;
    // The bounds differ because -2^63 itself fits a qint64 and 2^63 does not. The test must come
    // before the cast, since converting a double that does not fit is undefined behaviour.
    if (whole >= limit || whole < -limit) return std::nullopt;
    return qint64(whole);
}

QString moneyText(qint64 cents, const QLocale& locale) { return LocaleText::usd(double(cents) / 100.0, locale, 0); }

Strip strip(const std::optional<Brief>& brief, int working, const QLocale& locale) {
    Strip figures;
    std::optional<QString> note;
    if (brief && brief->stripe) {
        const StripeMoneyLine& stripe = *brief->stripe;
        note = stripe.label;
        // An absent stale mark counts as fresh. The note was filled on the line above, so it can
        // be appended to here.
        if (stripe.stale.value_or(false)) *note += QStringLiteral(". The last read is over a day old.");
        if (stripe.state == QLatin1String("read")) {
            const std::optional<qint64> charges = wholeCents(stripe.chargesCents);
            const std::optional<qint64> mrr = wholeCents(stripe.mrrCents);
            if (stripe.chargesCents && *stripe.chargesCents > 0 && charges) figures.collected = moneyText(*charges, locale);
            if (stripe.mrrCents && *stripe.mrrCents > 0 && mrr) figures.mrr = moneyText(*mrr, locale);
        }
    }
    if (working >= 1) figures.working = working;
    // The footnote explains the money figures, so a strip that shows only the working count goes
    // without it.
    if (figures.collected || figures.mrr) figures.footnote = note;
    return figures;
}

// Unlike strip(), which leaves out a figure that is not above zero, this shows a zero that was
// read as an amount. "Not read" is kept for a missing line, another state or an unusable number.
QString moneyHeadline(MoneyKind kind, const std::optional<StripeMoneyLine>& stripe, const QLocale& locale) {
    if (!stripe || stripe->state != QLatin1String("read")) return QStringLiteral("Not read");
    const std::optional<qint64> cents = wholeCents(kind == MoneyKind::mrr ? stripe->mrrCents : stripe->chargesCents);
    return cents ? moneyText(*cents, locale) : QStringLiteral("Not read");
}

QString moneyCaption(MoneyKind kind, const std::optional<StripeMoneyLine>& stripe) {
    if (kind == MoneyKind::mrr) return QStringLiteral("Monthly recurring revenue");
    return stripe ? stripe->label : QStringLiteral("Collected");
}

// Takes the first eight bots in the model's order and gives each one pose, by the first rule that
// holds: waiting, trouble, working, done, else resting. A bot in error with two pending approvals
// therefore shows as waiting with a count of 2. The count stays 0 for the poses other than waiting
// and done.
QList<TeamMember> teamMembers(const AppModel& model, const QList<Approval>& approvals, const QList<AgentEvent>& events,
                              const QDateTime& now) {
    QList<TeamMember> members;
    const QList<Agent>& agents = model.agents();
    for (qsizetype i = 0; i < agents.size() && i < 8; ++i) {
        const Agent& bot = agents.at(i);
        const int waiting = int(std::count_if(approvals.begin(), approvals.end(), [&](const Approval& a) {
            return a.status == QLatin1String("pending") && a.agentId == bot.id;
        }));
        const int done = int(std::count_if(events.begin(), events.end(), [&](const AgentEvent& e) {
            // Every outcome but "failed" counts, unfinished ones too (the done list leaves those out).
            return e.agentId == bot.id && e.outcome != QLatin1String("failed") && today(e.at, now);
        }));
        const std::optional<QDateTime> lastRun = parseISODate(bot.lastRunAt);
        // Recent means a last run less than three minutes ago (180000 ms). A run time ahead of now
        // gives a negative distance and counts as recent; one that does not parse does not.
        const bool recent = lastRun && lastRun->msecsTo(now) < 180 * 1000;
        TeamMember member{bot.id, model.displayName(bot), model.lookForKey(bot.roleKey(), bot.id), bot.roleKey(), TeamMember::Pose::resting, 0};
        if (waiting > 0) {
            member.pose = TeamMember::Pose::waiting;
            member.count = waiting;
        } else if (bot.status == QLatin1String("error")) {
            member.pose = TeamMember::Pose::trouble;
        } else if (bot.status == QLatin1String("on") && recent) {
            member.pose = TeamMember::Pose::working;
        } else if (done > 0) {
            member.pose = TeamMember::Pose::done;
            member.count = done;
        }
        members.append(member);
    }
    return members;
}

QString poseLabel(TeamMember::Pose pose, int count) {
    switch (pose) {
    case TeamMember::Pose::waiting: return count == 1 ? QStringLiteral("Needs you") : QString::number(count) + QStringLiteral(" need you");
    case TeamMember::Pose::done: return QString::number(count) + QStringLiteral(" done");
    case TeamMember::Pose::working: return QStringLiteral("Working");
    case TeamMember::Pose::trouble: return QStringLiteral("Needs a look");
    case TeamMember::Pose::resting: return QStringLiteral("Ready");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new pose lacks its label.
    return {};
}

// The limit is 259200 seconds, which is 72 hours; a start exactly that long ago no longer counts,
// nor does one that does not parse.
bool quickStartCounts(const SetupSnapshot::Quick& quick, const QDateTime& now) {
    const std::optional<QDateTime> started = parseISODate(quick.startedAt);
    return started && started->msecsTo(now) < qint64(259200) * 1000;
}

SetupRows setupRows(const std::optional<SetupSnapshot>& setup, const QDateTime& now) {
    SetupRows rows;
    if (!setup) return rows;
    // Set before the age check, so the finish row stays when the quick start is missing or too
    // old.
    rows.finish = setup->finish;
    if (!setup->quickStart || !quickStartCounts(*setup->quickStart, now)) return rows;
    const SetupSnapshot::Quick& quick = *setup->quickStart;
    for (const SetupSnapshot::Quick::Job& job : quick.tasks) {
        // The first running job takes the single running row. A second one fails this test and is
        // not "ready" either, so it is left out.
        if (job.state == QLatin1String("running") && !rows.running) rows.running = job;
        else if (job.state == QLatin1String("ready")) rows.ready.append(job);
    }
    if (!quick.pages.isEmpty()) rows.page = quick.pages.first();
    return rows;
}

// Dots at both ends are cut because the text added at the end brings its own full stop: "Reading
// the site..." becomes "Reading the site. Drafts wait for your OK." Dots inside the step stay.
QString stepFootnote(const std::optional<QString>& step) {
    QString text = QStringLiteral("Working on it");
    if (step) {
        text = *step;
        qsizetype start = 0;
        while (start < text.size() && text.at(start) == QLatin1Char('.')) ++start;
        qsizetype end = text.size();
        while (end > start && text.at(end - 1) == QLatin1Char('.')) --end;
        text = text.mid(start, end - start);
    }
    return text + QStringLiteral(". Drafts wait for your OK.");
}

QString finishFootnote(const std::optional<SetupSnapshot::Playbook>& playbook) {
    QString text = QStringLiteral("A few quick questions so your team knows the business. ");
    if (playbook && playbook->words) text += *playbook->words;
    return text;
}

QString botCount(qsizetype count) { return QString::number(count) + (count == 1 ? QStringLiteral(" bot") : QStringLiteral(" bots")); }

// Looks for the text in order: body in the nested page, body at the top, then content in the same
// two places. With content "A" nested and body "B" at the top, the result is "B".
std::optional<QString> pageText(const QJsonValue& page) {
    if (!page.isObject()) return std::nullopt;
    const QJsonObject answer = page.toObject();
    const QJsonValue inner = answer.value(QStringLiteral("page"));
    const QJsonObject innerObject = inner.isObject() ? inner.toObject() : QJsonObject();
    const QJsonValue places[] = {innerObject.value(QStringLiteral("body")), answer.value(QStringLiteral("body")),
                                 innerObject.value(QStringLiteral("content")), answer.value(QStringLiteral("content"))};
    // The first string wins even if it is empty. A missing key gives an undefined value, which is
    // not a string and is passed over.
    for (const QJsonValue& place : places)
        if (place.isString()) return place.toString();
    return std::nullopt;
}

QList<QLPageCard> pagesOfKind(const QList<QLPageCard>& pages, const QString& kind) {
    if (kind == QLatin1String("all")) return pages;
    QList<QLPageCard> shown;
    for (const QLPageCard& page : pages)
        if (page.kind == kind) shown.append(page);
    return shown;
}

QString pageSymbol(const QString& kind) {
    if (kind == QLatin1String("plan")) return QStringLiteral("list.bullet.rectangle");
    if (kind == QLatin1String("dashboard")) return QStringLiteral("chart.bar.doc.horizontal");
    if (kind == QLatin1String("notes")) return QStringLiteral("note.text");
    return QStringLiteral("doc.text");
}

// When the current id matches no card, the first business stands in, so a list with entries always
// gives one.
std::optional<BusinessCard> currentBusiness(const std::optional<BusinessesView>& businesses) {
    if (!businesses || businesses->businesses.isEmpty()) return std::nullopt;
    for (const BusinessCard& card : businesses->businesses)
        if (card.id == businesses->current) return card;
    return businesses->businesses.first();
}

}  // namespace HomeRules
