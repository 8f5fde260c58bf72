/*
 * Turns a sequence of messages into the rows of a chat, folding runs of similar system messages
 * into a count and weaving in local notes, handoffs and expiry lines. Builder does this
 * incrementally: messages go in through `add` in display order, and `entries` may be read between
 * additions. Its state is the open run, the last bot shown and the rows so far. `build` is the
 * one-shot form over the same path.
 */
#include "Quorlith/Stores/Chat/ChatTimeline.h"

#include "Quorlith/Wire/ServerText.h"

#include <QRegularExpression>

#include <utility>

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
    // "Took 12.5 s" and "Took 3 s" both become "took # s". The employee id in front keeps equal
    // texts of different bots apart.
    text.replace(numbers, QStringLiteral("#"));
    return message.employeeId.value_or(QString()) + QLatin1Char('|') + text;
}

// A note row carries just text and a symbol, so a notice with cards, interface content or actions
// must stay a full message or it would lose them.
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
    // The first match wins, so the order is a ranking: "Model run failed" gets the triangle, not
    // the cpu. The words must be lower case because the text is.
    if (any({"stopped", "timed out", "failed"})) return QStringLiteral("exclamationmark.triangle");
    if (any({"model", "fell back"})) return QStringLiteral("cpu");
    if (any({"offline", "computer"})) return QStringLiteral("desktopcomputer");
    if (any({"handed", "handoff"})) return QStringLiteral("arrow.triangle.branch");
    return QStringLiteral("info.circle");
}

Builder::Builder(const QList<LocalNote>& notes, QHash<QString, QString> rowAlias, qint64 floor, std::optional<qint64> ceiling)
    : rowAlias_(std::move(rowAlias)), floor_(floor), ceiling_(ceiling) {
    // Notes sharing an afterSeq keep their order from the list. Those with afterSeq 0 are placed
    // at once, ahead of every message.
    for (const LocalNote& note : notes) notesAfter_[note.afterSeq].append(note);
    addNotesAfter(0);
}

void Builder::addNotesAfter(qint64 seq) {
    const auto found = notesAfter_.constFind(seq);
    if (found == notesAfter_.constEnd()) return;
    for (const LocalNote& note : *found) out_.append(ChatEntry::note(noteId(note.id), note.text, note.symbol));
}

void Builder::closeRun() {
    if (repeats_ > 0 && runKey_) {
        const QString text = repeats_ == 1 ? QStringLiteral("1 more like this")
                                           : QString::number(repeats_) + QStringLiteral(" more like this");
        // The row count in the id separates two runs with the same key. A count removed and added
        // again at the same position gets the same id back.
        out_.append(ChatEntry::note(QStringLiteral("repeat-%1-%2").arg(qHash(*runKey_)).arg(out_.size()), text,
                                    QStringLiteral("square.stack")));
    }
    repeats_ = 0;
}

void Builder::add(const AskThreadMessage& message) {
    ++taken_;
    // The floor is exclusive and the ceiling inclusive: floor 10 and ceiling 20 admit 11 to 20.
    if (message.seq <= floor_ || (ceiling_ && message.seq > *ceiling_)) return;
    // A count that `entries` put at the end is provisional. It must go before anything else is
    // added, or the run would show an outdated count as well as the new one.
    if (std::exchange(runShown_, false)) out_.removeLast();
    const std::optional<QString> key = groupingKey(message);
    // Messages outside the system role have no key and never fold. A pending approval is kept out
    // of the count so that its row stays visible.
    if (key && key == previousKey_ && message.approvalStatus != QLatin1String("pending")) {
        ++repeats_;
        return;
    }
    // Closing comes before runKey_ is replaced, since the count's id is made from the key of the
    // run that ends.
    closeRun();
    runKey_ = key;
    if (!message.showsInChat()) {
        previousKey_ = key;
        return;
    }
    if (isCompactNotice(message)) {
        out_.append(ChatEntry::note(message.id, message.body.isEmpty() ? message.title : message.body, noticeSymbol(message)));
    } else {
        // User messages leave lastBot_ alone, so a switch from bot a1 to b2 is marked
        // "handoff:a1>b2" even with a user's message between them.
        const bool fromBot = message.role != QLatin1String("user") && message.employeeId;
        if (fromBot && lastBot_ && *lastBot_ != *message.employeeId)
            out_.append(ChatEntry::note(QStringLiteral("handoff-") + message.id,
                                        QStringLiteral("handoff:") + *lastBot_ + QLatin1Char('>') + *message.employeeId,
                                        QStringLiteral("arrow.triangle.branch")));
        out_.append(ChatEntry::forMessage(message, rowAlias_.value(message.id, message.id)));
        if (fromBot) lastBot_ = message.employeeId;
        if (message.approvalStatus == QLatin1String("expired"))
            out_.append(ChatEntry::note(QStringLiteral("expired-") + message.id, expiredText, QStringLiteral("clock.badge.xmark")));
    }
    addNotesAfter(message.seq);
    previousKey_ = key;
}

const QList<ChatEntry>& Builder::entries() {
    // The open run's count shows at the end until the run goes on.
    if (!runShown_ && repeats_ > 0 && runKey_) {
        // closeRun resets the counter, so it is put back for the run to continue: after "2 more
        // like this", another match gives "3 more like this". runShown_ keeps a second read from
        // adding the row twice.
        const int repeats = repeats_;
        closeRun();
        repeats_ = repeats;
        runShown_ = true;
    }
    return out_;
}

QList<ChatEntry> build(const QList<AskThreadMessage>& messages, const QList<LocalNote>& notes,
                       const QHash<QString, QString>& rowAlias, qint64 floor, std::optional<qint64> ceiling) {
    Builder builder(notes, rowAlias, floor, ceiling);
    for (const AskThreadMessage& message : messages) builder.add(message);
    // The list is copied out on return, as the reference from `entries` points into the local
    // builder.
    return builder.entries();
}

}
