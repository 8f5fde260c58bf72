#pragma once

#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/Wire/BusinessRecords.h"
#include "Quorlith/Wire/HomeRecords.h"
#include "Quorlith/Wire/HomeStartRecords.h"
#include "Quorlith/Wire/JobRecords.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <optional>

class AppModel;

// What Home shows, worked out from what it holds: counts, sentences, figures, the team's poses, the
// setup card's rows, the page reader's text and the library's filter. Pure functions of their
// arguments (the clock and the locale come in as arguments), so every rule is tested by table.
namespace HomeRules {

// --- The home answer --------------------------------------------------------------------------------
// Approvals waiting: nothing while there is no answer; the pending approvals when the answer has
// approvals; else the brief's count (nothing when either is missing).
[[nodiscard]] std::optional<int> pendingCount(const std::optional<WorldHome>& home);
// The pending approvals, newest first (the creation texts compared as texts, descending).
[[nodiscard]] QList<Approval> pendingApprovals(const std::optional<WorldHome>& home);
// The events finished today: neither "running", "pending" nor "in_progress", and at or after the
// start of `now`'s day in `now`'s time zone. An event whose time does not read is left out.
[[nodiscard]] QList<AgentEvent> doneToday(const std::optional<WorldHome>& home, const QDateTime& now);
// The done list as shown: failures first, each group in its own order.
[[nodiscard]] QList<AgentEvent> failedFirst(const QList<AgentEvent>& events);
// "Done overnight" before noon, "Done today" from noon.
[[nodiscard]] QString doneHeader(int hour);
// The working items with a title that is not blank (white space and line breaks trimmed).
[[nodiscard]] QList<OpsTaskItem> runningItems(const std::optional<OpsTasksView>& ops);
// The "Working now" figure: the working items whose title is not blank after trimming spaces and tabs
// (line breaks stay), else the brief's running count, else 0.
[[nodiscard]] int workingCount(const std::optional<WorldHome>& home, const std::optional<OpsTasksView>& ops);
// "Could not read approvals, brief. Press F5 to try again." for the unreadable parts; empty: none.
[[nodiscard]] QString failedNote(const std::optional<WorldHome>& home);

// --- The hero -----------------------------------------------------------------------------------------
[[nodiscard]] QString greeting(int hour, const QString& name);
[[nodiscard]] QString headline(const std::optional<WorldHome>& home, std::optional<int> pending);
[[nodiscard]] std::optional<QString> statusLine(const std::optional<WorldHome>& home, const QList<AgentEvent>& done, int working,
                                                bool hasBots, int hour);

// --- Money ------------------------------------------------------------------------------------------
// Whole cents of a figure that may carry a fraction, toward zero; nothing when it is not finite or
// does not fit in 64 bits (such a figure must not stop the program).
[[nodiscard]] std::optional<qint64> wholeCents(std::optional<double> cents);
// An amount in US dollars in the locale, no fraction digits, ties to even ($1,235 for 123456).
[[nodiscard]] QString moneyText(qint64 cents, const QLocale& locale = QLocale());

// The numbers strip: the figures present and the footnote (only with a money figure).
struct Strip {
    std::optional<QString> collected;
    std::optional<QString> mrr;
    std::optional<int> working;
    std::optional<QString> footnote;
    [[nodiscard]] bool empty() const { return !collected && !mrr && !working; }
};
[[nodiscard]] Strip strip(const std::optional<Brief>& brief, int working, const QLocale& locale = QLocale());

// The money detail's headline figure for a kind ("Not read" unless the stripe is read and has it).
enum class MoneyKind { collected, mrr };
[[nodiscard]] QString moneyHeadline(MoneyKind kind, const std::optional<StripeMoneyLine>& stripe,
                                    const QLocale& locale = QLocale());
[[nodiscard]] QString moneyCaption(MoneyKind kind, const std::optional<StripeMoneyLine>& stripe);

// --- The team strip -----------------------------------------------------------------------------------
struct TeamMember {
    enum class Pose { waiting, trouble, working, done, resting };
    QString id;
    QString name;
    BotLook look;
    QString key;
    Pose pose = Pose::resting;
    int count = 0;  // waiting: approvals; done: events
    friend bool operator==(const TeamMember&, const TeamMember&) = default;
};
// The first eight bots of the model with their poses. Done counts the events of today that are
// finished (the same rule as the done list: running work is not done).
[[nodiscard]] QList<TeamMember> teamMembers(const AppModel& model, const QList<Approval>& approvals,
                                            const QList<AgentEvent>& events, const QDateTime& now);
[[nodiscard]] QString poseLabel(TeamMember::Pose pose, int count);

// --- The setup card -------------------------------------------------------------------------------------
// Whether the quick start still counts: its start reads and lies less than 72 hours before `now`.
[[nodiscard]] bool quickStartCounts(const SetupSnapshot::Quick& quick, const QDateTime& now);
struct SetupRows {
    std::optional<SetupSnapshot::Quick::Job> running;
    std::optional<SetupSnapshot::Quick::Page> page;
    QList<SetupSnapshot::Quick::Job> ready;
    std::optional<QString> finish;
    [[nodiscard]] bool empty() const { return !running && !page && ready.isEmpty() && !finish; }
    [[nodiscard]] bool header() const { return running || page || !ready.isEmpty(); }
};
[[nodiscard]] SetupRows setupRows(const std::optional<SetupSnapshot>& setup, const QDateTime& now);
// The running job's footnote: its step without leading and trailing full stops (or "Working on it"),
// then ". Drafts wait for your OK.".
[[nodiscard]] QString stepFootnote(const std::optional<QString>& step);
// The finish row's footnote.
[[nodiscard]] QString finishFootnote(const std::optional<SetupSnapshot::Playbook>& playbook);
// "1 bot", "0 bots", "3 bots".
[[nodiscard]] QString botCount(qsizetype count);

// --- Pages ---------------------------------------------------------------------------------------------
// The page's text: "page"."body", "body", "page"."content", "content", the first that is a string.
[[nodiscard]] std::optional<QString> pageText(const QJsonValue& page);
// The pages of a kind ("all": every page), in the answer's order.
[[nodiscard]] QList<QLPageCard> pagesOfKind(const QList<QLPageCard>& pages, const QString& kind);
// The symbol of a page's kind.
[[nodiscard]] QString pageSymbol(const QString& kind);

// --- Businesses ---------------------------------------------------------------------------------------
// The card whose id is `current`, else the first; nothing for no list or an empty one.
[[nodiscard]] std::optional<BusinessCard> currentBusiness(const std::optional<BusinessesView>& businesses);

}  // namespace HomeRules
