/*
 * Reads a quick to-do sentence by cutting each recognised phrase out of one working text, so the
 * title is what is left.
 */
#include "Quorlith/Stores/Inbox/QuickTask.h"

#include "Quorlith/Stores/Inbox/DatePhrases.h"

#include <QStringList>

namespace {

// Spaces and tabs only: line breaks at the ends stay.
QString trimBlanks(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start))) ++start;
    while (end > start && blank(text.at(end - 1))) --end;
    return text.mid(start, end - start);
}

}  // namespace

QuickTask QuickTask::parse(const QString& words, const QList<Bot>& bots, const QDateTime& now) {
    QuickTask parsed;
    QString text = words;
    for (const Bot& bot : bots) {
        const QStringList phrases{QString(QLatin1Char('@') + bot.name), QString(QStringLiteral("Have ") + bot.name + QLatin1Char(' '))};
        for (const QString& phrase : phrases) {
            // An empty name would reduce the first phrase to a bare "@" and match unrelated words.
            if (bot.name.isEmpty() || !text.contains(phrase, Qt::CaseInsensitive)) continue;
            parsed.assigneeId = bot.id;
            text.remove(phrase, Qt::CaseInsensitive);
        }
    }
    // Names go first, so a date word inside a matched bot phrase is not taken as the due date.
    if (const auto found = DatePhrases::first(text, now)) {
        parsed.due = found->at;
        text.remove(found->start, found->length);
    }
    // Closes the gap a cut leaves: "call @Rover back" becomes "call  back", then "call back".
    text.replace(QStringLiteral("  "), QStringLiteral(" "));
    parsed.title = trimBlanks(text);
    return parsed;
}
