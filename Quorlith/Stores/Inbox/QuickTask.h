#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// What the quick to-do line understands of one sentence: the bot it names ("@Rover ..." or "Have Rover
// ..."), the first day or time in it (DatePhrases), and the words that remain as the title.
struct QuickTask {
    struct Bot {
        QString id;
        QString name;
    };

    QString title;
    std::optional<QDateTime> due;
    std::optional<QString> assigneeId;

    // Every bot's two phrases are looked for in list order and removed wherever they stand (letter case
    // ignored, also inside a longer word); a later bot that matches wins. Then the first date phrase is
    // taken out, double spaces become single in one pass, and spaces and tabs are cut from both ends.
    [[nodiscard]] static QuickTask parse(const QString& words, const QList<Bot>& bots, const QDateTime& now);
    friend bool operator==(const QuickTask&, const QuickTask&) = default;
};
