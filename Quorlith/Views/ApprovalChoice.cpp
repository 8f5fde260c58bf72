/*
 * Turns an approval into the ranked answers a person can give, then sorts those answers into
 * buttons and a menu. `choices` reads the record and gives each answer its rank, label, outcome
 * and run function; `split` places answers by rank alone, and `buttonWord` shortens a label
 * without changing the choice. Building a choice performs nothing: its run function, once called,
 * starts one of the coroutines below, which asks `ApprovalActions` and hands back a `Result`. The
 * actions object is held through a `QPointer`, so a choice run after that object is gone ends with
 * a problem sentence.
 */
#include "Quorlith/Views/ApprovalChoice.h"

#include "Quorlith/Stores/Approvals/ApprovalActions.h"
#include "Quorlith/Wire/ApprovalRecords.h"

#include <QPointer>

namespace {

using Result = ApprovalChoice::Result;

// The choices' actions. A choice's std::function captures what it needs and calls one of these with
// copies, because a coroutine lambda must not capture.
QCoro::Task<Result> answerRun(QPointer<ApprovalActions> actions, QString id, QString optionId,
                              std::function<void(QUrl)> openLink) {
    // Tested before the first use. After the wait the coroutine reads its own parameters and the
    // outcome, and does not reach through `actions` again.
    if (!actions) co_return Result{QStringLiteral("That did not go through. Try again."), std::nullopt};
    const ApprovalActions::AnswerOutcome outcome = co_await actions->answer(id, optionId);
    // The link is opened before the result goes back, and also when the outcome carries a problem.
    // Without an `openLink` the link is dropped and the answer still counts.
    if (outcome.openURL && openLink) openLink(*outcome.openURL);
    co_return Result{outcome.problem, outcome.elsewhere};
}

Result decidedResult(const ApprovalActions::Decided& decided) { return Result{decided.problem, decided.elsewhere}; }

QCoro::Task<Result> approveRun(QPointer<ApprovalActions> actions, Approval approval) {
    if (!actions) co_return Result{QStringLiteral("That did not go through. Try again."), std::nullopt};
    co_return decidedResult(co_await actions->approve(approval));
}

QCoro::Task<Result> rejectRun(QPointer<ApprovalActions> actions, QString id, bool later) {
    if (!actions) co_return Result{QStringLiteral("That did not go through. Try again."), std::nullopt};
    // "Skip" and "Not now" share this coroutine; the flag decides which call is made, and both
    // report back in the same form.
    if (later) co_return decidedResult(co_await actions->notNow(id));
    co_return decidedResult(co_await actions->reject(id));
}

QString trimmedBlanks(const QString& text) {
    qsizetype start = 0, end = text.size();
    // A blank is a tab or any space separator (a no-break space included); line breaks are not.
    auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    while (start < end && blank(text.at(start))) ++start;
    while (end > start && blank(text.at(end - 1))) --end;
    // "\tOk " has 4 characters: start stops at 1 and end at 3, which leaves "Ok". In a text of
    // blanks alone, start reaches the end and the result is empty.
    return text.mid(start, end - start);
}

}

bool ApprovalChoice::isDismissive(const QString& id, const QString& label) {
    // The id counts as much as the label: the id "snooze_1h" labelled "In an hour" is dismissive
    // although its label holds none of the words.
    const QString joined = (id + QLatin1Char(' ') + label).toLower();
    for (const char* word : {"mute", "snooze", "later", "not now", "ignore", "hide"})
        if (joined.contains(QLatin1String(word))) return true;
    return false;
}

bool ApprovalChoice::isDestructive() const {
    // The word must open the label: "Delete draft" is destructive, "Do not delete" is not.
    const QString lower = label.toLower();
    for (const char* word : {"deny", "decline", "delete", "remove", "reject"})
        if (lower.startsWith(QLatin1String(word))) return true;
    return false;
}

QString ApprovalChoice::buttonWord(const QString& label) {
    // The fixed phrases must match the whole trimmed label, whatever its case: " Not now " gives
    // "Later", while "Not now, thanks" comes back unchanged.
    const QString key = trimmedBlanks(label).toLower();
    if (key == QLatin1String("skip for now") || key == QLatin1String("not now") || key == QLatin1String("maybe later"))
        return QStringLiteral("Later");
    if (key == QLatin1String("open") || key == QLatin1String("open it") || key == QLatin1String("open in app"))
        return QStringLiteral("Take a look");
    if (key == QLatin1String("got it") || key == QLatin1String("ok") || key == QLatin1String("okay")) return QStringLiteral("Done");
    if (key == QLatin1String("approve and send")) return QStringLiteral("Send");
    if (key == QLatin1String("request changes")) return QStringLiteral("Change");
    // "approve " is 8 characters long, so a size of 9 asks for something after it. "Approve and
    // send" must be caught above, or it would end here as "Approve" instead of "Send".
    if (label.toLower().startsWith(QLatin1String("approve ")) && label.size() >= 9) return QStringLiteral("Approve");
    return label;
}

ApprovalChoice::Split ApprovalChoice::split(const QList<ApprovalChoice>& choices) {
    QList<ApprovalChoice> visible;
    QList<ApprovalChoice> menuOnly;
    bool primarySeen = false;
    for (const ApprovalChoice& choice : choices) {
        switch (choice.rank) {
        case Rank::primary:
            // Only the first primary is offered, always in front; later ones nowhere.
            if (!primarySeen) visible.prepend(choice);
            primarySeen = true;
            break;
        case Rank::secondary:
        case Rank::extra: visible.append(choice); break;
        case Rank::menu: menuOnly.append(choice); break;
        }
    }
    Split split;
    // An entry for the menu costs a button: three visible choices stay three buttons alone, but
    // become two as soon as one choice has the menu rank.
    if (visible.size() <= 3 && menuOnly.isEmpty()) {
        split.buttons = visible;
        return split;
    }
    // With a primary, a secondary and two extras, the first two become buttons and both extras
    // move to the menu, ahead of the choices ranked for it.
    split.buttons = visible.mid(0, 2);
    split.menu = visible.mid(2) + menuOnly;
    return split;
}

QList<ApprovalChoice> ApprovalChoice::choices(const Approval& approval, ApprovalActions& actions,
                                              std::function<void(QUrl)> openLink) {
    QPointer<ApprovalActions> acting(&actions);
    QList<ApprovalChoice> list;
    if (approval.decision) {
        const QList<ApprovalDecisionOption>& options = approval.decision->options;
        // A decision without options offers nothing; it does not fall back to the approve, skip
        // and later answers below.
        if (options.isEmpty()) return list;
        // These pointers refer into `options`, which must not change while they are in use.
        QList<const ApprovalDecisionOption*> candidates;
        for (const ApprovalDecisionOption& option : options)
            if (!isDismissive(option.id, option.label)) candidates.append(&option);
        // Options "Snooze", "Pay", "Ask" make "Pay" primary, "Ask" secondary and "Snooze" a menu
        // entry. When every option is dismissive, the first is still preferred, so a button
        // remains; the preferred test therefore comes before the dismissive one in the loop.
        const QString preferred = candidates.isEmpty() ? options.first().id : candidates.first()->id;
        const std::optional<QString> runnerUp = candidates.size() > 1 ? std::optional(candidates.at(1)->id) : std::nullopt;
        for (const ApprovalDecisionOption& option : options) {
            ApprovalChoice choice;
            choice.id = option.id;
            choice.label = option.label;
            if (option.id == preferred) choice.rank = Rank::primary;
            else if (runnerUp && option.id == *runnerUp) choice.rank = Rank::secondary;
            else if (isDismissive(option.id, option.label)) choice.rank = Rank::menu;
            else choice.rank = Rank::extra;
            choice.outcome = ApprovalOutcome::answered(option.label);
            // A plain lambda: its captures are copied into the coroutine's parameters, so the wait
            // does not depend on the choice staying alive.
            choice.run = [acting, id = approval.id, optionId = option.id, openLink] {
                return answerRun(acting, id, optionId, openLink);
            };
            list.append(std::move(choice));
        }
        return list;
    }

    QString approveLabel = QStringLiteral("Approve");
    // The first option marked primary lends its label to the approve button; an option without the
    // mark counts as not primary.
    if (approval.card && approval.card->options)
        for (const ApprovalCard::Option& option : *approval.card->options)
            if (option.primary.value_or(false)) {
                approveLabel = option.label;
                break;
            }
    ApprovalChoice approve;
    approve.id = QStringLiteral("approve-") + approval.id;
    approve.label = approveLabel;
    approve.rank = Rank::primary;
    if (approval.needsBiometric()) approve.systemImage = SymbolName("faceid");
    approve.outcome = ApprovalOutcome::approved();
    // Captures the whole record, so the choice approves what it was built from, even if the
    // caller's approval changes later.
    approve.run = [acting, approval] { return approveRun(acting, approval); };

    ApprovalChoice skip;
    // The prefix keeps the three answers of one approval apart: approval "42" gives "approve-42",
    // "skip-42" and "later-42". The actions are still called with the plain id.
    skip.id = QStringLiteral("skip-") + approval.id;
    skip.label = QStringLiteral("Skip");
    skip.rank = Rank::secondary;
    skip.outcome = ApprovalOutcome::skipped();
    skip.run = [acting, id = approval.id] { return rejectRun(acting, id, false); };

    ApprovalChoice later;
    later.id = QStringLiteral("later-") + approval.id;
    later.label = QStringLiteral("Not now");
    later.rank = Rank::menu;
    later.systemImage = SymbolName("moon.zzz");
    later.outcome = ApprovalOutcome::deferred();
    later.run = [acting, id = approval.id] { return rejectRun(acting, id, true); };

    // Put through `split`, this list gives the approve and "Skip" buttons, with "Not now" in the
    // menu.
    return {approve, skip, later};
}
