/*
 * Matches and builds the fixed sentences of the first run. One function recovers a count by
 * checking a title word by word; the others choose wording from counts or put a bot's name into a
 * sentence. They share no state, so any call order works.
 */
#include "Quorlith/Wire/FirstRunTexts.h"

#include "Quorlith/Wire/ServerText.h"

#include <QStringList>

std::optional<int> learnedCount(const QString& title) {
    // Only the space character separates words; two spaces in a row still match.
    const QStringList words = title.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The indexing below needs six words; later ones, the topic, are ignored.
    if (words.size() < 6) return std::nullopt;
    if (words[0] != QLatin1String("Save")) return std::nullopt;
    const QString& number = words[1];
    // The sign is skipped only for the digit check: "-3" gives -3, while a lone "+" is refused.
    const qsizetype digitsFrom = number.startsWith(QLatin1Char('+')) || number.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (number.size() == digitsFrom) return std::nullopt;
    // toInt would forgive a tab around the digits, which the split at spaces leaves in the word.
    for (qsizetype i = digitsFrom; i < number.size(); ++i)
        if (number.at(i) < QLatin1Char('0') || number.at(i) > QLatin1Char('9')) return std::nullopt;
    bool whole = false;
    // Digits alone can still overflow: "2147483648" exceeds a 32-bit int and gives no count.
    const int count = number.toInt(&whole);
    if (!whole) return std::nullopt;
    if (words[2] != QLatin1String("thing") && words[2] != QLatin1String("things")) return std::nullopt;
    if (words[3] != QLatin1String("I") || words[4] != QLatin1String("learned") || words[5] != QLatin1String("about"))
        return std::nullopt;
    return count;
}

QString notesInMindText(int count) {
    return QStringLiteral("Saved. %1 %2 in Mind.").arg(count).arg(count == 1 ? QStringLiteral("note is") : QStringLiteral("notes are"));
}

QString firstRunWorkTitle(int pages, int wrote) {
    // Pages decide first, whatever `wrote` says; zero or negative counts fall through.
    if (pages >= 1)
        return QStringLiteral("Wrote your playbook and made %1 %2").arg(pages).arg(pages == 1 ? QStringLiteral("Page") : QStringLiteral("Pages"));
    if (wrote >= 1) return QStringLiteral("Wrote your playbook");
    return QStringLiteral("Your bots are ready");
}

namespace {
// The bot's name as the sentence uses it: unchanged (its spaces too) when it has more than blanks.
QString nameInSentence(const QString& botName) {
    return trimSpacesAndTabs(botName).isEmpty() ? QStringLiteral("your bot") : botName;
}
}

QString firstRunSaveTitle(const QString& botName) { return QStringLiteral("Save ") + nameInSentence(botName) + QLatin1Char('.'); }

QString firstRunSignUpLine(const QString& botName) {
    return QStringLiteral("Make your account and ") + nameInSentence(botName) +
           QStringLiteral(" moves in with you, with everything I just learned.");
}
