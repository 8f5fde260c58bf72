#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// How an approval ended, as every screen that lists a decided approval says it.
class ApprovalOutcome {
public:
    enum class Kind { answered, approved, skipped, deferred, expired };

    static ApprovalOutcome answered(QString label) { return {Kind::answered, std::move(label)}; }
    static ApprovalOutcome approved() { return {Kind::approved}; }
    static ApprovalOutcome skipped() { return {Kind::skipped}; }
    static ApprovalOutcome deferred() { return {Kind::deferred}; }
    static ApprovalOutcome expired() { return {Kind::expired}; }

    // The outcome of the service's status text (exact, case-sensitive); `answer` is the label of the
    // recorded answer of an "answered" question. Nothing for a missing or unknown status.
    [[nodiscard]] static std::optional<ApprovalOutcome> fromStatus(const std::optional<QString>& status,
                                                                   const std::optional<QString>& answer);

    [[nodiscard]] Kind kind() const { return kind_; }
    // The answer's label of `answered` (may be empty).
    [[nodiscard]] const QString& label() const { return label_; }

    // The sentence of a decided approval: "Approved, 9:41", "Answered: Send it", ...
    [[nodiscard]] QString words(const std::optional<QDateTime>& at) const;
    // The short word of the choice row's settled line.
    [[nodiscard]] QString word() const;

    friend bool operator==(const ApprovalOutcome&, const ApprovalOutcome&) = default;

private:
    ApprovalOutcome(Kind kind, QString label = {}) : kind_(kind), label_(std::move(label)) {}
    Kind kind_;
    QString label_;
};

// The time of a decision as the lists show it: the time of day in the locale's short style.
[[nodiscard]] QString decisionTimeText(const QDateTime& at);
