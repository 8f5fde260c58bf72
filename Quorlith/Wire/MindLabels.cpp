#include "Quorlith/Wire/MindLabels.h"

#include "Quorlith/Wire/LocaleText.h"

#include <QTextBoundaryFinder>

namespace MindLabels {

QString asOfText(const QDateTime& date, const QDateTime& now, const QTimeZone& zone, const QLocale& locale) {
    const QDateTime local = date.toTimeZone(zone);
    const QDateTime localNow = now.toTimeZone(zone);
    if (local.date() == localNow.date())
        return LocaleText::skeleton(date, QStringLiteral("jmm"), locale, zone);
    // Whole days from the date to now by the wall clock: a day counts only once its time of day came.
    qint64 days = local.date().daysTo(localNow.date());
    if (days > 0 && local.time() > localNow.time()) --days;
    if (days < 0 && local.time() < localNow.time()) ++days;
    if (days > 6) {
        return LocaleText::skeleton(date, QStringLiteral("yMMMd"), locale, zone);
    }
    return LocaleText::skeleton(date, QStringLiteral("EEEEjmm"), locale, zone);
}

QString noteSourceLabel(const QString& source) {
    if (source == QLatin1String("chat")) return QStringLiteral("From chat");
    if (source == QLatin1String("owner")) return QStringLiteral("Written by you");
    if (source == QLatin1String("agent")) return QStringLiteral("Learned on the job");
    if (source == QLatin1String("import")) return QStringLiteral("Brought in");
    if (source.isEmpty()) return source;
    // The first user-perceived character, so an accented or combined letter stays whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, source);
    const qsizetype end = finder.toNextBoundary();
    const qsizetype cut = end > 0 ? end : 1;
    return source.left(cut).toUpper() + source.mid(cut);
}

}
