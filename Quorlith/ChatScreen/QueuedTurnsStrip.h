#pragma once

#include "Quorlith/Design/Motion.h"
#include "Quorlith/Stores/Chat/QueuedTurn.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class LowPower;
class QLText;
class QVBoxLayout;

// The turns waiting for the running reply, above the composer: one capsule per turn (its words to edit
// it back into the composer, "Send now", remove) and a line saying where they will go. Holds no state
// of its own: the chat screen gives it the turns of the bot it shows and the three actions.
//
//   |                                   [clock (photo) words…  | Send now | x] |
//   |                                   [clock  words…         | Send now | x] |
//   |                                        3 messages will reach Zev next, as one |
class QueuedTurnsStrip final : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void(const QueuedTurn&)>;

    // `power`: the computer's low-power state, which keeps the rows still (none: not known).
    explicit QueuedTurnsStrip(const LowPower* power, QWidget* parent = nullptr);

    void setActions(Action edit, Action remove, Action sendNow);
    // Shows the turns; rows of turns that stay keep their widgets.
    void setTurns(const QList<QueuedTurn>& turns, const QString& botName);
    // The rows that the next change of the turns brings in come on `motion` instead of the strip's own
    // spring (none: the strip's own again): a turn queued from the chat screen moves on the screen's
    // queueing spring.
    void arriveNextOn(std::optional<QLMotion::Animation> motion) { nextArrival_ = std::move(motion); }
    [[nodiscard]] const QList<QueuedTurn>& turns() const { return turns_; }
    [[nodiscard]] QString caption() const;

    [[nodiscard]] static QString captionFor(qsizetype count, const QString& botName);
    // What a row shows: the words, or "Photo" for a turn of files only.
    [[nodiscard]] static QString shownWords(const QueuedTurn& turn);
    [[nodiscard]] static QString accessibleLabel(const QueuedTurn& turn);

private:
    QWidget* makeRow(const QueuedTurn& turn);
    // Shown while a turn waits or a row is still leaving.
    void showIfAnything();

    QList<QueuedTurn> turns_;
    QString botName_;
    Action edit_;
    Action remove_;
    Action sendNow_;
    QVBoxLayout* rows_;
    QLText* caption_;
    QList<QWidget*> rowWidgets_;
    // Rows whose turn went, fading out before they are taken out.
    QList<QWidget*> leaving_;
    const LowPower* power_;
    std::optional<QLMotion::Animation> nextArrival_;
};
