#include "Quorlith/Stores/Chat/ChatTimeline.h"

#include "Quorlith/Wire/ServerText.h"

#include <QRegularExpression>

ChatEntry ChatEntry::forMessage(AskThreadMessage message, QString key) {
    ChatEntry entry;
    entry.kind = Kind::message;
    entry.message = std::move(message);
    entry.key = std::move(key);
    return entry;
}

ChatEntry ChatEntry::note(QString id, QString text, QString symbol) {
    ChatEntry entry;
    entry.kind = Kind::note;
    entry.id = std::move(id);
    entry.text = std::move(text);
    entry.symbol = std::move(symbol);
    return entry;
}

namespace ChatTimeline {

namespace {

QString lowerText(const AskThreadMessage& message) { return (message.title + QLatin1Char(' ') + message.body).toLower(); }

// Two system messages of one bot that differ only in numbers, times or signs share a key.
std::optional<QString> groupingKey(const AskThreadMessage& message) {
    if (message.role != QLatin1String("system")) return std::nullopt;
    static const QRegularExpression numbers(QStringLiteral("[0-9:.+-]+"));
    QString text = lowerText(message);
    text.replace(numbers, QStringLiteral("#"));
    return message.employeeId.value_or(QString()) + QLatin1Char('|') + text;
}

bool isCompactNotice(const AskThreadMessage& message) {
    return message.role == QLatin1String("system") && message.kind == QLatin1String("notice") && message.cards.isEmpty() &&
           (!message.ui || message.ui->isEmpty()) && message.actions.isEmpty() &&
           graphemeCount(message.body) <= compactNoticeLimit;
}

QString noteId(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

}

QString noticeSymbol(const AskThreadMessage& message) {
    const QString text = lowerText(message);
    auto any = [&](std::initializer_list<const char*> words) {
        for (const char* word : words)
            if (text.contains(QLatin1String(word))) return true;
        return false;
    };
    if (any({"stopped", "timed out", "failed"})) return QStringLiteral("exclamationmark.triangle");
    if (any({"model", "fell back"})) return QStringLiteral("cpu");
    if (any({"offline", "computer"})) return QStringLiteral("desktopcomputer");
    if (any({"handed", "handoff"})) return QStringLiteral("arrow.triangle.branch");
    return QStringLiteral("info.circle");
}

QList<ChatEntry> build(const QList<AskThreadMessage>& messages, const QList<LocalNote>& notes,
                       const QHash<QString, QString>& rowAlias, qint64 floor, std::optional<qint64> ceiling) {
    QHash<qint64, QList<const LocalNote*>> notesAfter;
    for (const LocalNote& note : notes) notesAfter[note.afterSeq].append(&note);

    QList<ChatEntry> out;
    out.reserve(messages.size() + notes.size());
    auto addNotesAfter = [&](qint64 seq) {
        const auto found = notesAfter.constFind(seq);
        if (found == notesAfter.constEnd()) return;
        for (const LocalNote* note : *found) out.append(ChatEntry::note(noteId(note->id), note->text, note->symbol));
    };
    addNotesAfter(0);

    int repeats = 0;
    std::optional<QString> runKey;
    std::optional<QString> previousKey;
    std::optional<QString> lastBot;
    auto closeRun = [&] {
        if (repeats > 0 && runKey) {
            const QString text = repeats == 1 ? QStringLiteral("1 more like this")
                                              : QString::number(repeats) + QStringLiteral(" more like this");
            out.append(ChatEntry::note(QStringLiteral("repeat-%1-%2").arg(qHash(*runKey)).arg(out.size()), text,
                                       QStringLiteral("square.stack")));
        }
        repeats = 0;
    };

    for (const AskThreadMessage& message : messages) {
        if (message.seq <= floor || (ceiling && message.seq > *ceiling)) continue;
        const std::optional<QString> key = groupingKey(message);
        if (key && key == previousKey && message.approvalStatus != QLatin1String("pending")) {
            ++repeats;
            continue;
        }
        closeRun();
        runKey = key;
        if (!message.showsInChat()) {
            previousKey = key;
            continue;
        }
        if (isCompactNotice(message)) {
            out.append(ChatEntry::note(message.id, message.body.isEmpty() ? message.title : message.body,
                                       noticeSymbol(message)));
        } else {
            const bool fromBot = message.role != QLatin1String("user") && message.employeeId;
            if (fromBot && lastBot && *lastBot != *message.employeeId)
                out.append(ChatEntry::note(QStringLiteral("handoff-") + message.id,
                                           QStringLiteral("handoff:") + *lastBot + QLatin1Char('>') + *message.employeeId,
                                           QStringLiteral("arrow.triangle.branch")));
            out.append(ChatEntry::forMessage(message, rowAlias.value(message.id, message.id)));
            if (fromBot) lastBot = message.employeeId;
            if (message.approvalStatus == QLatin1String("expired"))
                out.append(ChatEntry::note(QStringLiteral("expired-") + message.id, expiredText,
                                           QStringLiteral("clock.badge.xmark")));
        }
        addNotesAfter(message.seq);
        previousKey = key;
    }
    closeRun();
    return out;
}

}
