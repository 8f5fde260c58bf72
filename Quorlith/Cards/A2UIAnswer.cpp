/*
 * Turns an answered card into its closing sentence and builds the id and time text of an answer.
 * answerLine chooses the sentence by the request's name and looks in the surface for what the
 * request lacks: the picked option's label, or the mode of the date input. Stored dates and times
 * go through cardValueText, which cuts out the date and time parts and falls back to the raw value
 * when they can't be read. Nothing here keeps state.
 */
#include "Quorlith/Cards/A2UIAnswer.h"

#include "Quorlith/Wire/A2UISurface.h"

#include <QUuid>

namespace A2UIAnswer {

namespace {

// The pieces of `text` split at `separator` (empty ones dropped), when every piece is a whole number.
std::optional<QList<int>> numbers(const QString& text, QChar separator) {
    QList<int> values;
    for (const QString& piece : text.split(separator, Qt::SkipEmptyParts)) {
        bool ok = false;
        const int value = piece.toInt(&ok);
        if (ok) values.append(value);
    }
    return values;
}

}

std::optional<QString> cardDateText(const QString& text) {
    const QList<int> parts = *numbers(text, QLatin1Char('-'));
    // The size test comes first, since the tests after it index into the list.
    if (parts.size() != 3 || parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || parts[2] > 31) return std::nullopt;
    // A day that its month does not have (Feb 30) has no weekday: the value shows as written.
    const QDate date(parts[0], parts[1], parts[2]);
    if (!date.isValid()) return std::nullopt;
    // Fixed English names, whatever the system language. dayOfWeek runs from 1 for Monday to 7 for
    // Sunday, hence the minus one: 2026-12-15 gives 2, so "Tue".
    static const char* const weekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return QStringLiteral("%1, %2 %3")
        .arg(QLatin1String(weekdays[date.dayOfWeek() - 1]), QLatin1String(months[parts[1] - 1]))
        .arg(parts[2]);
}

std::optional<QString> cardTimeText(const QString& text) {
    const QList<int> parts = *numbers(text, QLatin1Char(':'));
    if (parts.size() != 2 || parts[0] < 0 || parts[0] > 23 || parts[1] < 0 || parts[1] > 59) return std::nullopt;
    // Midnight and noon both come to 0 here and are written as 12: "00:05" reads "12:05 AM",
    // "12:30" reads "12:30 PM" and "15:07" reads "3:07 PM".
    const int hour = parts[0] >= 12 ? parts[0] - 12 : parts[0];
    return QStringLiteral("%1:%2 %3")
        .arg(hour == 0 ? 12 : hour)
        .arg(parts[1], 2, 10, QLatin1Char('0'))
        .arg(parts[0] < 12 ? QLatin1String("AM") : QLatin1String("PM"));
}

QString cardValueText(const QString& value, A2UIDateMode mode) {
    switch (mode) {
    case A2UIDateMode::date: return cardDateText(value.left(10)).value_or(value);
    case A2UIDateMode::time: return cardTimeText(value.right(5)).value_or(value);
    case A2UIDateMode::dateAndTime:
        // In "2026-12-15T09:30" the date fills places 0 to 9, place 10 is skipped and the time
        // fills 11 to 15, so at least 16 characters are needed. If either half is unreadable the
        // whole value stays as written.
        if (value.size() > 15) {
            const std::optional<QString> date = cardDateText(value.left(10));
            const std::optional<QString> time = cardTimeText(value.mid(11, 5));
            if (date && time) return *date + QStringLiteral(" at ") + *time;
        }
        return value;
    }
    return value;
}

QString answerLine(const A2UIActionRequest& request, const A2UISurface& surface) {
    if (request.name == QLatin1String("choose.pick")) {
        const QJsonValue picked = request.context.value(QStringLiteral("optionId"));
        for (const A2UIComponent& option : surface.components) {
            if (option.kind != A2UIKind::option) continue;
            const QJsonValue value = option.props.value(QStringLiteral("value"));
            // An option without a string value matches a pick whose optionId is missing or not a
            // string. The first match wins.
            const bool matches = value.isString() ? picked.isString() && value.toString() == picked.toString()
                                                  : !picked.isString();
            if (!matches) continue;
            const QJsonValue label = option.props.value(QStringLiteral("label"));
            return QStringLiteral("You chose %1.").arg(label.isString() ? label.toString() : QStringLiteral("that"));
        }
        return QStringLiteral("You chose that.");
    }
    if (request.name == QLatin1String("datetime.set")) {
        A2UIDateMode mode = A2UIDateMode::dateAndTime;
        // The first date input of the surface decides how the value is read; without one it is
        // read as date and time.
        for (const A2UIComponent& input : surface.components)
            if (input.kind == A2UIKind::dateTimeInput) {
                mode = A2UIDates::modeOf(input);
                break;
            }
        return QStringLiteral("You set %1.")
            .arg(cardValueText(request.context.value(QStringLiteral("value")).toString(), mode));
    }
    if (request.name == QLatin1String("confirm.no")) return QStringLiteral("You said no.");
    // Every name not handled above ends here, not just a confirmation.
    return QStringLiteral("You said yes.");
}

QString newClientId() {
    return QStringLiteral("ca_") + QUuid::createUuid().toString(QUuid::Id128).toLower();
}

// Converting to UTC first is what makes Qt end the text in "Z".
QString timestamp(const QDateTime& moment) { return moment.toUTC().toString(Qt::ISODateWithMs); }

}
