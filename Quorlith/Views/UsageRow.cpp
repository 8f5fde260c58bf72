/*
 * Rounds an amount to tenths, then writes 2.96 as 3 and 2.94 as 2.9.
 */
#include "Quorlith/Views/UsageRow.h"

#include <cmath>

QString formatUsageNumber(double amount, const QLocale& locale) {
    const double tenths = std::round(amount * 10.0) / 10.0;
    // The bound keeps the cast within qint64.
    if (std::isfinite(tenths) && tenths == std::trunc(tenths) && std::abs(tenths) < 9.0e15)
        return locale.toString(qint64(tenths));
    return locale.toString(tenths, 'f', 1);
}
