/*
 * Puts a `Player` behind a play button, a slider and a speed menu, and reports which nodes to
 * hide. User input and a 100 ms timer change the player first; then `refresh` copies its state
 * into the controls and `apply` emits `hiddenChanged` if the set differs from the last one sent.
 * The slider is both input and display, so `refresh` silences its signals while writing to it.
 */
#include "Quorlith/Graph/OrbitReplayBar.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLMenuButton.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Graph/OrbitGlass.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace {

// The slider works in whole steps; a thousandth of a second each.
constexpr double timeSliderUnit = 1000;

QString speedText(double speed) { return QLocale().toString(speed) + u'x'; }

// The timer is shared because the returned function may be copied; every copy then reads the same
// start.
std::function<double()> monotonicClock() {
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return double(timer->nsecsElapsed()) / 1e9; };
}

}

// `player_` reads `clock_` while being constructed, so `clock_` has to be declared before it in
// the class.
OrbitReplayBar::OrbitReplayBar(QList<OrbitReplay::Step> steps, std::function<double()> clock, QWidget* parent)
    : QWidget(parent), clock_(clock ? std::move(clock) : monotonicClock()), player_(std::move(steps), clock_()) {
    setObjectName(QStringLiteral("orbit.replay"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(height);

    play_ = new QLIconButton("pause.fill", QStringLiteral("Pause"), QLIconSize::small, false, QLButtonPhase::idle(),
                             std::nullopt, [this] {
                                 // Starting over from the end also changes the hidden set; the
                                 // next tick passes that on.
                                 player_.togglePlay(now());
                                 refresh();
                             }, this);
    play_->setObjectName(QStringLiteral("orbit.replay.play"));
    play_->setFixedSize(36, 36);  // the symbol's frame; the bar is only 52 high

    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setAccessibleName(QStringLiteral("Replay position"));
    QPalette ink = slider_->palette();
    ink.setColor(QPalette::Highlight, Color::ink());
    slider_->setPalette(ink);
    // Reached when the user moves the slider, not from `refresh`. The slider already stands at the
    // new value, so only the hidden set needs updating.
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        player_.scrub(value / timeSliderUnit, now());
        apply();
    });

    speed_ = new QLMenuButton(this);
    speed_->setObjectName(QStringLiteral("orbit.replay.speed"));
    speed_->setAutoRaise(true);
    speed_->setFont(QLFont::monospacedDigits(QLFont::subheadline()));
    speed_->setMinimumSize(36, 36);
    speed_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    auto* menu = new QMenu(speed_);
    for (double speed : OrbitReplay::Player::speeds)
        menu->addAction(speedText(speed), this, [this, speed] {
            player_.setSpeed(speed, now());
            refresh();
            apply();
        });
    speed_->setPopup(menu);

    auto* done = new QLTextButton(QStringLiteral("Done"), QLTextButtonStyle{false, QLFont::subheadline(QFont::DemiBold)}, this);
    done->setObjectName(QStringLiteral("orbit.replay.done"));
    // Done only asks to be closed; the hidden set stays as last emitted.
    connect(done, &QAbstractButton::clicked, this, &OrbitReplayBar::closeRequested);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(12);
    row->addWidget(play_, 0, Qt::AlignVCenter);
    row->addWidget(slider_, 1, Qt::AlignVCenter);
    row->addWidget(speed_, 0, Qt::AlignVCenter);
    row->addWidget(done, 0, Qt::AlignVCenter);

    timer_ = new QTimer(this);
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, &OrbitReplayBar::tick);
    refresh();
}

void OrbitReplayBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show settles the opening state, so hiding and showing the bar again keeps the
    // position. The first `hiddenChanged` goes out here rather than in the constructor, when
    // nobody could be connected yet.
    if (!appeared_) {
        appeared_ = true;
        player_.appear(QLMotion::reduceMotion());
        refresh();
        apply();
    }
    timer_->start();
}

void OrbitReplayBar::tick() {
    // While paused the controls are left alone, since each action that moves the position updates
    // what it needs itself.
    if (!player_.playing()) return;
    player_.advance(now());
    refresh();
    apply();
}

void OrbitReplayBar::apply() {
    QSet<int> hidden = player_.hiddenNow();
    // `written_` is empty until the first call, so even an empty set is emitted once, as when
    // reduce motion opens the replay at its end.
    if (written_ && *written_ == hidden) return;
    written_ = hidden;
    Q_EMIT hiddenChanged(hidden);
}

void OrbitReplayBar::refresh() {
    const bool playing = player_.playing();
    play_->setSystemName(playing ? SymbolName("pause.fill") : SymbolName("play.fill"));
    play_->setAccessibleName(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    play_->setToolTip(play_->accessibleName());
    // Without this, `setRange` and `setValue` would come back through `valueChanged` as a scrub to
    // the rounded value and move the playback anchor.
    const QSignalBlocker quiet(slider_);
    // The range goes first because `setValue` clamps to it, and a slower speed lengthens it. A 15
    // s replay gives 0 to 15000; an empty one still gets 0 to 100.
    slider_->setRange(0, qRound(std::max(player_.duration(), 0.1) * timeSliderUnit));
    slider_->setValue(qRound(player_.t() * timeSliderUnit));
    speed_->setText(speedText(player_.speed()));
}

void OrbitReplayBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    OrbitGlass::paint(painter, rect(), height / 2.0);
}

#include "moc_OrbitReplayBar.cpp"
