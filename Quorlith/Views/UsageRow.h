#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <optional>

// One line of usage: what it counts, the amount as text, the used part for a bar (none for a line
// without one), when the allowance renews, and the sentence a screen reader says.
struct UsageRow {
    QString id;
    QString label;
    QString value;
    std::optional<double> share;
    std::optional<QDateTime> resets;
    QString spoken;
    friend bool operator==(const UsageRow&, const UsageRow&) = default;
};

// A usage amount as text: a whole number in the locale's integer form (with its grouping), any other
// number with at most one fraction digit.
[[nodiscard]] QString formatUsageNumber(double amount, const QLocale& locale = QLocale());
