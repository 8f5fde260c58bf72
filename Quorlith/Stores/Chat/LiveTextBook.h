#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ChatClock;
struct AskThreadMessage;

// The replies still being written, and how much of each is on screen. Text that streams in is never
// shown as it arrives: the book reveals it in steps cut at word ends, a tick every 33 ms while it
// advances and every 120 ms while it waits for more, so a reply reads as if typed. A reply the user
// stopped stays at the text that was shown.
//
// Lengths here count what a person sees as one character (grapheme clusters), never UTF-16 units.
// One reveal timer serves every reply; it runs only while something is left to reveal or a reply is
// still working. Rows listen to `entryChanged` for their own reply, so a tick redraws only them.
class LiveTextBook final : public QObject {
    Q_OBJECT
public:
    struct Entry {
        QStringList rounds;        // the reply's text, one element per round, untrimmed
        qsizetype shown = 0;       // revealed characters of the joined text
        bool settled = false;      // no longer being written; never goes back
        QDateTime started;
        std::optional<QDateTime> finished;  // when it first settled
        QStringList steps;         // step lines, never the same twice in a row
        QList<std::optional<QString>> stepLogos;  // per step: a connector id, a logo URL, or none
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    explicit LiveTextBook(ChatClock& clock, QObject* parent = nullptr);

    // Folds a message into the book (user messages and stopped replies are left alone).
    void ingest(const AskThreadMessage& message);
    // The text a row shows for the message: its body when the book does not know it.
    [[nodiscard]] QString shownText(const AskThreadMessage& message) const;
    // Whether the row treats the reply as still being written.
    [[nodiscard]] bool isLive(const AskThreadMessage& message) const;
    // How long the reply worked, in whole seconds (at least 1); nothing until it settled.
    [[nodiscard]] std::optional<int> elapsedSeconds(const AskThreadMessage& message) const;
    [[nodiscard]] std::optional<Entry> entryFor(const QString& id) const;
    // One element per step: its logo key or none.
    [[nodiscard]] QList<std::optional<QString>> stepsWithLogos(const AskThreadMessage& message) const;
    // Freezes the reply at what is shown; later messages for it change nothing.
    void markStopped(const QString& id);
    [[nodiscard]] const QSet<QString>& stopped() const { return stopped_; }
    // Whether the reveal timer runs.
    [[nodiscard]] bool revealing() const { return revealScheduled_; }

    // The reduce-motion setting of the desktop (the whole text shows at once when it is on).
    void setReduceMotion(std::function<bool()> reduceMotion) { reduceMotion_ = std::move(reduceMotion); }

    // The rounds trimmed, the empty ones dropped, joined by a blank line.
    [[nodiscard]] static QString joinedRounds(const QStringList& rounds);
    // Folds a body into the rounds.
    [[nodiscard]] static QStringList mergeRounds(const QStringList& rounds, const QString& body, bool working);
    // Closes a code fence, bold marker or code span left open, so partial text renders sanely.
    [[nodiscard]] static QString closeOpenMarkdown(const QString& text);
    // Where one reveal step moves `shown` to, for a joined text of `total` characters.
    [[nodiscard]] static qsizetype nextShown(const QString& joined, qsizetype shown, bool settled);

Q_SIGNALS:
    // The entry of one reply changed (text revealed, steps, settled).
    void entryChanged(const QString& id);
    void stoppedChanged();

private:
    void setEntry(const QString& id, const Entry& entry);
    void startRevealIfNeeded();
    void revealTick();
    // An entry's joined text and where its grapheme clusters start, kept while the text stays the
    // same: the rows ask for a reply's shown text many times an update, and finding the clusters
    // walks the whole answer. The shown text of the last count asked is kept with them.
    struct Graphemes {
        QString joined;
        QList<qsizetype> bounds;
        qsizetype shownCount = -1;
        bool shownSettled = false;
        QString shown;
    };
    [[nodiscard]] Graphemes& graphemes(const QString& id, const Entry& entry) const;
    mutable QHash<QString, Graphemes> graphemes_;

    ChatClock& clock_;
    QHash<QString, Entry> cells_;
    // Replies with text left to reveal or still working: the ones a tick looks at. Settled and fully
    // shown replies leave it, so a long run's finished replies cost the ticks nothing.
    QSet<QString> active_;
    QSet<QString> stopped_;
    bool revealScheduled_ = false;
    std::function<bool()> reduceMotion_;
};
