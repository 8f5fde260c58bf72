#include "Quorlith/ChatScreen/ListKeeping.h"

#include "Quorlith/ChatScreen/ChatTimelineView.h"
#include "Quorlith/ChatScreen/JumpPill.h"
#include "Quorlith/ChatScreen/ScrollKeeper.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Platform/LowPower.h"

#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

ListKeeping::ListKeeping(ChatTimelineList& list, ScrollKeeper& keeper, std::function<qint64()> nowMs,
                         std::function<void()> feed, QObject* parent)
    : QObject(parent), list_(list), keeper_(keeper), nowMs_(std::move(nowMs)), feed_(std::move(feed)) {
    stepTimer_ = new QTimer(this);
    stepTimer_->setSingleShot(true);
    connect(stepTimer_, &QTimer::timeout, this, [this] {
        keeper_.advance();
        schedule();
    });
    strokeTimer_ = new QTimer(this);
    strokeTimer_->setSingleShot(true);
    strokeTimer_->setInterval(150);
    connect(strokeTimer_, &QTimer::timeout, this, [this] { keeper_.setPhase(ScrollKeeper::Phase::idle); });
    QScrollBar* bar = list_.verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &ListKeeping::barMoved);
    connect(bar, &QScrollBar::rangeChanged, this, [this] { feed_(); });
    connect(bar, &QScrollBar::sliderPressed, this, [this] {
        stopGlide();
        keeper_.setPhase(ScrollKeeper::Phase::interacting);
    });
    connect(bar, &QScrollBar::sliderReleased, this, [this] { keeper_.setPhase(ScrollKeeper::Phase::idle); });
}

void ListKeeping::schedule() {
    const std::optional<qint64> due = keeper_.nextDue();
    if (!due) return;
    stepTimer_->start(int(std::max<qint64>(0, *due - nowMs_())));
}

JumpPill* ListKeeping::addJump(QWidget& host, const QColor& dot) {
    auto* pill = new JumpPill(&host);
    pill->hide();
    pill->setDotColor(dot);
    const auto jump = [this] {
        keeper_.jump();
        schedule();
    };
    connect(pill, &QAbstractButton::clicked, this, jump);
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Down), QKeySequence(Qt::Key_End)}) {
        auto* shortcut = new QShortcut(keys, &host);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, jump);
    }
    return pill;
}

void ListKeeping::wheel() {
    stopGlide();
    keeper_.setPhase(ScrollKeeper::Phase::interacting);
    strokeTimer_->start();
}

void ListKeeping::barMoved(int value) {
    const int before = std::exchange(shownValue_, value);
    feed_();
    if (keeperScrolling_ || list_.keepingPlace()) return;
    // The person moved the list (the keys, the scroll bar): a glide of the keeper's gives way.
    stopGlide();
    // A move away from the newest rows that neither the keeper nor the list's keeping of the place made
    // is the person's (the keys, the scroll bar): the keeper stops following.
    if (!keeper_.atBottom() && keeper_.follow()) {
        keeper_.userScrolled();
        schedule();
        return;
    }
    // Within the band that still counts as the bottom only a stroke of the person's own tells: a notch
    // up stops the following there too (else a reply streaming on, or a follow it asked for before the
    // notch, takes the list back down), and a stroke back to the end resumes it.
    const bool stroke = strokeTimer_->isActive() || list_.verticalScrollBar()->isSliderDown();
    if (!stroke) return;
    if (value < before && !list_.atBottom() && keeper_.follow()) {
        keeper_.userLeftEnd();
        schedule();
    } else if (value > before && list_.atBottom() && !keeper_.follow()) {
        keeper_.userReachedEnd();
        schedule();
    }
}

void ListKeeping::runScroll(const std::function<void()>& instant, bool animated, bool rowCurve, const LowPower* power,
                            bool toEnd) {
    stopGlide();
    const auto own = keeperScroll();
    QScrollBar* bar = list_.verticalScrollBar();
    const int from = bar->value();
    instant();
    const int to = bar->value();
    if (!animated || to == from || (power && power->enabled()) || !list_.isVisible()) return;
    // The rows' spring for rows that came, the scroll's for a send, a jump or a search hit.
    const QLMotion::Animation curve = rowCurve ? QLMotion::spring(0.38, 0.84) : QLMotion::spring(0.44, 0.92);
    bar->setValue(from);
    keeper_.setPhase(ScrollKeeper::Phase::animating);
    // On the way to the end the end is read at every step: rows measured as they come into view move it.
    glide_ = QLMotion::run(this, 0.0, 1.0, curve, [this, from, to, toEnd](const QVariant& progress) {
        const auto step = keeperScroll();
        QScrollBar* moved = list_.verticalScrollBar();
        const int target = toEnd ? moved->maximum() : to;
        moved->setValue(int(std::lround(from + (target - from) * progress.toDouble())));
    });
    if (!glide_) {
        keeper_.setPhase(ScrollKeeper::Phase::idle);
        return;
    }
    connect(glide_.data(), &QVariantAnimation::finished, this, [this] {
        glide_ = nullptr;
        keeper_.setPhase(ScrollKeeper::Phase::idle);
        schedule();
    });
}

void ListKeeping::stopGlide() {
    if (!glide_) return;
    QVariantAnimation* running = glide_.data();
    glide_ = nullptr;
    // Deleted, not stopped: a stop would still hand the step its end value.
    running->disconnect();
    delete running;
    keeper_.setPhase(ScrollKeeper::Phase::idle);
}

#include "moc_ListKeeping.cpp"
