/*
 * Turns the service's status text into an outcome and an outcome into the wording the lists show.
 * fromStatus picks the kind, and words and word then phrase it, so several status texts that share
 * a kind read the same on screen.
 */
#include "Quorlith/Stores/Approvals/ApprovalOutcome.h"

#include "Quorlith/Wire/LocaleText.h"

#include <QLocale>

std::optional<ApprovalOutcome> ApprovalOutcome::fromStatus(const std::optional<QString>& status,
                                                           const std::optional<QString>& answer) {
    if (!status) return std::nullopt;
    const QString& s = *status;
    if (s == QLatin1String("approved")) return approved();
    // Three status texts fold into one kind, so a "denied" approval reads "Skipped".
    if (s == QLatin1String("rejected") || s == QLatin1String("denied") || s == QLatin1String("skipped")) return skipped();
    if (s == QLatin1String("deferred") || s == QLatin1String("not_now")) return deferred();
    if (s == QLatin1String("expired")) return expired();
    // A missing answer becomes an empty label, which words and word show as plain "Answered".
    if (s == QLatin1String("answered")) return answered(answer.value_or(QString()));
    return std::nullopt;
}

QString decisionTimeText(const QDateTime& at) { return LocaleText::timeOfDay(at.toLocalTime().time()); }

QString ApprovalOutcome::words(const std::optional<QDateTime>& at) const {
    // The separator belongs to the time, so a decision without a moment reads "Approved" with no
    // trailing comma.
    const QString time = at ? QStringLiteral(", ") + decisionTimeText(*at) : QString();
    switch (kind_) {
    case Kind::approved: return QStringLiteral("Approved") + time;
    case Kind::skipped: return QStringLiteral("Skipped") + time;
    case Kind::deferred: return QStringLiteral("Later") + time;
    case Kind::answered:
        return (label_.isEmpty() ? QStringLiteral("Answered") : QStringLiteral("Answered: ") + label_) + time;
    // The expired sentence leaves the time out even when one is given.
    case Kind::expired: return QStringLiteral("Ran out with no answer. Nothing was done.");
    }
    return {};
}

QString ApprovalOutcome::word() const {
    switch (kind_) {
    case Kind::approved: return QStringLiteral("Approved");
    case Kind::skipped: return QStringLiteral("Skipped");
    case Kind::deferred: return QStringLiteral("Later");
    case Kind::expired: return QStringLiteral("Ran out");
    case Kind::answered: return label_.isEmpty() ? QStringLiteral("Answered") : label_;
    }
    return {};
}
