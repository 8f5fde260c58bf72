#pragma once

#include "Quorlith/Wire/ChatRecords.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// A line that exists only on this computer, placed after the message with `afterSeq` (0: before all).
struct LocalNote {
    QUuid id;
    qint64 afterSeq = 0;
    QString text;
    QString symbol;  // a symbol name
    friend bool operator==(const LocalNote&, const LocalNote&) = default;
};

// One row of the chat's timeline: a message drawn as a message row, or a one-line note.
struct ChatEntry {
    enum class Kind { message, note };
    Kind kind = Kind::note;
    AskThreadMessage message;  // for a message
    QString key;               // for a message: the row's identity (a local row's id once it was taken over)
    QString id;                // for a note
    QString text;
    QString symbol;

    static ChatEntry forMessage(AskThreadMessage message, QString key);
    static ChatEntry note(QString id, QString text, QString symbol);
    // What views identify the row by.
    [[nodiscard]] const QString& identity() const { return kind == Kind::message ? key : id; }
    friend bool operator==(const ChatEntry&, const ChatEntry&) = default;
};

namespace ChatTimeline {

// The timeline of a chat: runs of like system messages folded into one row and a count, short notices
// as notes, a hand-off note before a reply by another bot, an expiry note after an approval that ran
// out, and the local notes after the messages they follow.
[[nodiscard]] QList<ChatEntry> build(const QList<AskThreadMessage>& messages, const QList<LocalNote>& notes,
                                     const QHash<QString, QString>& rowAlias, qint64 floor,
                                     std::optional<qint64> ceiling);

// The same timeline built message by message: a builder kept after `entries()` goes on with messages
// added after the last one it took, so a long chat that grew at its end costs only what was added.
class Builder final {
public:
    Builder(const QList<LocalNote>& notes, QHash<QString, QString> rowAlias, qint64 floor, std::optional<qint64> ceiling);
    void add(const AskThreadMessage& message);
    // The timeline of the messages added so far.
    [[nodiscard]] const QList<ChatEntry>& entries();
    [[nodiscard]] qsizetype taken() const { return taken_; }

private:
    void addNotesAfter(qint64 seq);
    void closeRun();

    QHash<qint64, QList<LocalNote>> notesAfter_;
    QHash<QString, QString> rowAlias_;
    qint64 floor_ = 0;
    std::optional<qint64> ceiling_;
    QList<ChatEntry> out_;
    qsizetype taken_ = 0;
    int repeats_ = 0;
    std::optional<QString> runKey_;
    std::optional<QString> previousKey_;
    std::optional<QString> lastBot_;
    // `out_` ends with the open run's count, taken back when the run goes on.
    bool runShown_ = false;
};

// The symbol of a compact notice, from the words in it.
[[nodiscard]] QString noticeSymbol(const AskThreadMessage& message);

// Longest notice body (in characters) shown as a one-line note.
inline constexpr qsizetype compactNoticeLimit = 240;
inline const QString expiredText = QStringLiteral("This request ran out with no answer. Nothing was done.");

}
