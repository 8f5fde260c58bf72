#pragma once

#include <QObject>
#include <QPointer>
#include <QScopedValueRollback>

#include <functional>

class ChatTimelineList;
class JumpPill;
class LowPower;
class QVariantAnimation;
class QColor;
class QWidget;
class QTimer;
class ScrollKeeper;

// A timeline list's hold on its scroll keeper: the timer of the keeper's next due step, the end of a
// wheel stroke, and what the list's scroll bar tells the keeper (a move the keeper did not ask for is
// the person's: away from the newest rows it stops the following, a stroke back to the end resumes it).
// The main chat and a bot's own conversation drive their keepers the same way.
class ListKeeping final : public QObject {
    Q_OBJECT
public:
    // `nowMs` is the keeper's clock; `feed` hands the keeper the list's geometry (and whatever else the
    // view tells it) and then calls schedule().
    ListKeeping(ChatTimelineList& list, ScrollKeeper& keeper, std::function<qint64()> nowMs,
                std::function<void()> feed, QObject* parent);

    // Sets the timer to the keeper's next due step, when it has one.
    void schedule();
    // A wheel or touchpad stroke on the list: the person's own scroll until the stroke rests.
    void wheel();
    // The jump pill over `host` (hidden until the keeper shows it) and Ctrl+Down and End, which jump to
    // the newest row also while the pill is hidden.
    JumpPill* addJump(QWidget& host, const QColor& dot);
    // Held around a scroll the keeper asked for: the scroll bar's moves meanwhile are not the person's.
    [[nodiscard]] QScopedValueRollback<bool> keeperScroll() { return QScopedValueRollback<bool>(keeperScrolling_, true); }
    // Runs a scroll the keeper asked for: `instant` puts the list where the scroll ends. An animated one
    // then glides there from where the list was, on the scroll's spring (its 0.18 s ease-in-out under
    // Reduce Motion; at once while saving power or off screen). The keeper's next scroll, or any move of
    // the person's, stops a glide where it is. `toEnd`: the scroll goes to the list's end, wherever the
    // end is when the glide arrives.
    void runScroll(const std::function<void()>& instant, bool animated, bool rowCurve, const LowPower* power, bool toEnd);
    [[nodiscard]] bool gliding() const { return !glide_.isNull(); }

private:
    void barMoved(int value);
    void stopGlide();

    ChatTimelineList& list_;
    ScrollKeeper& keeper_;
    std::function<qint64()> nowMs_;
    std::function<void()> feed_;
    QTimer* stepTimer_ = nullptr;
    QTimer* strokeTimer_ = nullptr;
    bool keeperScrolling_ = false;
    QPointer<QVariantAnimation> glide_;
    int shownValue_ = 0;  // the scroll bar's value last seen, to tell which way the list moved
};
