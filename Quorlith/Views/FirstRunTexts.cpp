/*
 * Takes the count out of a title by checking it word by word, and words the sentence that reports
 * a number of notes.
 */
#include "Quorlith/Views/FirstRunTexts.h"

#include <QStringList>

std::optional<int> learnedCount(const QString& title) {
    const QStringList words = title.split(QLatin1Char(' '));
    // Six words are enough, so nothing need follow "about". A double space yields an empty word,
    // which shifts the rest and fails the match.
    if (words.size() < 6) return std::nullopt;
    if (words[0] != QLatin1String("Save")) return std::nullopt;
    bool whole = false;
    const int count = words[1].toInt(&whole);
    if (!whole) return std::nullopt;
    // toInt() also accepts a sign, so this turns away "+3" and "-3".
    for (const QChar c : words[1])
        if (!c.isDigit()) return std::nullopt;
    if (words[2] != QLatin1String("thing") && words[2] != QLatin1String("things")) return std::nullopt;
    if (words[3] != QLatin1String("I") || words[4] != QLatin1String("learned") || words[5] != QLatin1String("about"))
        return std::nullopt;
    return count;
}

QString notesInMindText(int count) {
    return QStringLiteral("Saved. %1 %2 in Mind.").arg(count).arg(count == 1 ? QStringLiteral("note is") : QStringLiteral("notes are"));
}
