#include "Quorlith/Cards/A2UIDateMode.h"

#include "Quorlith/Wire/A2UISurface.h"

#include <QLocale>

namespace A2UIDates {

A2UIDateMode modeOf(const A2UIComponent& input) {
    const bool date = input.props.value(QStringLiteral("enableDate")) != QJsonValue(false);
    const bool time = input.props.value(QStringLiteral("enableTime")) != QJsonValue(false);
    if (date && time) return A2UIDateMode::dateAndTime;
    if (time) return A2UIDateMode::time;
    return A2UIDateMode::date;
}

QString pattern(A2UIDateMode mode) {
    switch (mode) {
    case A2UIDateMode::dateAndTime: return QStringLiteral("yyyy-MM-dd'T'HH:mm");
    case A2UIDateMode::date: return QStringLiteral("yyyy-MM-dd");
    case A2UIDateMode::time: return QStringLiteral("HH:mm");
    }
    return {};
}

int textLength(A2UIDateMode mode) {
    switch (mode) {
    case A2UIDateMode::dateAndTime: return 16;
    case A2UIDateMode::date: return 10;
    case A2UIDateMode::time: return 5;
    }
    return 0;
}

QString defaultLabel(A2UIDateMode mode) {
    switch (mode) {
    case A2UIDateMode::dateAndTime: return QStringLiteral("Date and time");
    case A2UIDateMode::date: return QStringLiteral("Date");
    case A2UIDateMode::time: return QStringLiteral("Time");
    }
    return {};
}

QString format(const QDateTime& moment, A2UIDateMode mode, const QTimeZone& zone) {
    return QLocale::c().toString(moment.toTimeZone(zone), pattern(mode));
}

std::optional<QDateTime> read(const QString& text, A2UIDateMode mode, const QDate& day, const QTimeZone& zone) {
    // The value is wall-clock time without a zone: a longer text (seconds, a zone) is read by its
    // leading part, and what follows it is not looked at.
    const QString head = text.left(textLength(mode));
    if (mode == A2UIDateMode::time) {
        const QTime time = QTime::fromString(head, QStringLiteral("HH:mm"));
        if (!time.isValid()) return std::nullopt;
        return QDateTime(day, time, zone);
    }
    if (mode == A2UIDateMode::date) {
        const QDate date = QDate::fromString(head, QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid()) return std::nullopt;
        return QDateTime(date, QTime(0, 0), zone);
    }
    // Date and time read apart, so the wall-clock reading never passes through this machine's zone.
    const QDate date = QDate::fromString(head.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(head.mid(11), QStringLiteral("HH:mm"));
    if (head.size() != 16 || head.at(10) != QLatin1Char('T') || !date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time, zone);
}

QDateTime nextFullHour(const QDateTime& now, const QTimeZone& zone) {
    const QDateTime local = now.toTimeZone(zone);
    const QTime clock = local.time();
    const QDateTime hourStart = local.addMSecs(-qint64(clock.minute() * 60 + clock.second()) * 1000 - clock.msec());
    // Quarter-hour steps in absolute time find the next whole hour of the wall clock in every zone,
    // also across a gap or a repeat of the clock and in zones offset by half or quarter hours.
    for (int step = 1; step <= 12; ++step) {
        const QDateTime candidate = hourStart.addSecs(qint64(step) * 15 * 60);
        if (candidate > now && candidate.toTimeZone(zone).time().minute() == 0) return candidate;
    }
    return now;
}

}
