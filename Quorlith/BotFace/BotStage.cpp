/*
 * Shows a bot above a line of text, with optional detail and buttons, and plays a timed entrance
 * followed by a few nudges. Showing the stage starts a chain of steps through after(), which holds
 * one pending step and runs it from the kit's frame clock; hiding cancels the chain and completes
 * the reveals. Animations write rise_ and hopLift_, which placeBot turns into the bot's place,
 * scale and opacity. An event filter turns presses and drags into the bot's gaze.
 */
#include "Quorlith/BotFace/BotStage.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/Haptics.h"

#include <QChildEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QLabel>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

QLabel* makeLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

// A secondary action runs without anyone waiting for it; its result and errors are ignored.
void runIgnoringResult(QLActionWork work) {
    // The work is passed as a parameter because parameters live in the coroutine's frame; captures
    // would die with this temporary lambda while the coroutine may still be suspended.
    [](QLActionWork run) -> QCoro::Task<> {
        try {
            if (run) co_await run();
        } catch (...) {
        }
    }(std::move(work));
}

}  // namespace

// The line and the detail under the bot: one element to assistive technologies, read as its words.
class BotStageWords final : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// Draws the button area faded and scaled about its centre while it arrives.
class BotStage::ButtonsArrival final : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    void set(double opacity, double scale) {
        if (opacity == opacity_ && scale == scale_) return;
        opacity_ = opacity;
        scale_ = scale;
        update();
    }
    [[nodiscard]] double opacity() const { return opacity_; }
    [[nodiscard]] double scale() const { return scale_; }

protected:
    void draw(QPainter* painter) override {
        if (opacity_ >= 1 && scale_ == 1) return drawSource(painter);
        painter->save();
        // Multiplied into the painter's own opacity, so a fade already in force still applies.
        painter->setOpacity(painter->opacity() * opacity_);
        const QPointF centre = boundingRect().center();
        // Scaling works about the origin, so the centre is moved there and back. With centre (100,
        // 20) and scale 0.96, the corner (0, 0) lands on (4, 0.8).
        painter->translate(centre);
        painter->scale(scale_, scale_);
        painter->translate(-centre);
        drawSource(painter);
        painter->restore();
    }

private:
    double opacity_ = 1;
    double scale_ = 1;
};

// Asked afresh at each use, so a change of mode while the stage is up counts from the next call
// on.
bool BotStage::slow() const { return kit_.calm(); }

// The middle of the whole content block, not of the bot. Height 800, centerAt 0.4 and size 120
// give 320 + 72 = 392; at height 100 the sum is 112, so the minimum of one bot size, 120, applies.
double BotStage::centreY(double height, double centerAt, double size) {
    return std::max(size, height * centerAt + 0.6 * size);
}

// Maps a touch to a gaze from -1 to 1 per axis, positive y looking down. In a stage 400 wide, x =
// 280 gives 80 / 160 = 0.5; from x = 360 on it stays at 1.
QPointF BotStage::fingerDirection(QPointF touch, double width, double height, double centerAt) {
    return {std::clamp((touch.x() - width / 2) / 160, -1.0, 1.0),
            std::clamp((touch.y() - height * centerAt) / 200, -1.0, 1.0)};
}

// A time scale of zero or less becomes 1, because after() divides by it. Its initialiser reads
// input_, so input_ must be declared before timeScale_ in the class.
BotStage::BotStage(UiKit& kit, Input input, QWidget* parent)
    : QWidget(parent), kit_(kit), input_(std::move(input)), timeScale_(input_.timeScale > 0 ? input_.timeScale : 1),
      lastTouch_(kit.frames().now()) {
    content_ = new QWidget(this);
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);

    // The bot floats over a square that keeps its place in the stack, so its entrance and hops
    // never move the words or the buttons.
    const int side = int(std::ceil(input_.size));
    botHolder_ = new QWidget(content_);
    botHolder_->setFixedSize(side, side);
    stack->addWidget(botHolder_, 0, Qt::AlignHCenter);

    words_ = new BotStageWords(content_);
    auto* wordStack = new QVBoxLayout(words_);
    wordStack->setContentsMargins(0, 0, 0, 0);
    wordStack->setSpacing(6);
    wordStack->addWidget(makeLabel(input_.line, QLFont::title3(QFont::DemiBold), words_));
    if (input_.detail) {
        QLabel* detail = makeLabel(*input_.detail, QLFont::subheadline(), words_);
        detail->setMaximumWidth(300);
        // In the secondary colour of the appearance in force, also after a switch.
        const auto ink = [detail] {
            QPalette palette = detail->palette();
            if (palette.color(QPalette::WindowText) == adaptiveSecondaryLabel()) return;
            palette.setColor(QPalette::WindowText, adaptiveSecondaryLabel());
            detail->setPalette(palette);
        };
        ink();
        new AppearanceWatch(detail, ink);
        wordStack->addWidget(detail, 0, Qt::AlignHCenter);
    }
    words_->setAccessibleName(input_.detail ? input_.line + QLatin1Char('\n') + *input_.detail : input_.line);
    // Transparent but laid out from the start, so nothing shifts when the words fade in.
    wordsFade_ = new QGraphicsOpacityEffect(words_);
    wordsFade_->setOpacity(0);
    words_->setGraphicsEffect(wordsFade_);
    stack->addWidget(words_);

    if (input_.action || input_.secondary) {
        buttons_ = new QWidget(content_);
        auto* buttonStack = new QVBoxLayout(buttons_);
        buttonStack->setContentsMargins(0, 12, 0, 0);
        buttonStack->setSpacing(4);
        if (input_.action) {
            QLButtonStyle style;
            style.kind = QLButtonKind::primary;
            style.size = QLButtonSize::regular;
            style.fullWidth = false;
            actionButton_ = new QLActionButton(style, false, *input_.action, [this] {
                ++celebrated_;
                kit_.haptics().success();
            }, buttons_);
            buttonStack->addWidget(actionButton_, 0, Qt::AlignHCenter);
        }
        if (input_.secondary) {
            QLTextButtonStyle style;
            style.quiet = true;
            style.font = QLFont::subheadline(QFont::DemiBold);
            auto* secondary = new QLTextButton(input_.secondary->title, style, buttons_);
            const QLActionWork work = input_.secondary->run;
            connect(secondary, &QAbstractButton::clicked, this, [work] { runIgnoringResult(work); });
            buttonStack->addWidget(secondary, 0, Qt::AlignHCenter);
        }
        buttonsArrival_ = new ButtonsArrival(buttons_);
        buttonsArrival_->set(0, restingButtonsScale());
        buttons_->setGraphicsEffect(buttonsArrival_);
        stack->addWidget(buttons_);
    }

    BotViewInput bot;
    bot.look = input_.look;
    bot.key = input_.key;
    bot.size = input_.size;
    bot.animated = true;
    bot.tappable = true;
    bot.motionSeed = input_.key + QStringLiteral(".stage");
    // A child of the stage, not of content_, so no layout manages it and placeBot can move it
    // freely.
    bot_ = new BotView(kit_, bot, this);
    // Room above and around the square for flips, hops and wearables.
    bot_->setOverflow(int(std::ceil(0.45 * input_.size)));
    botFade_ = new QGraphicsOpacityEffect(bot_);
    botFade_->setOpacity(0);
    bot_->setGraphicsEffect(botFade_);
    bot_->raise();

    // Comes once the tree is built, because the walk must reach the widgets nested in content_.
    watchChildren(this);
    placeBot();
}

BotStage::~BotStage() = default;

// ---------------------------------------------------------------------------------------------
// Layout

double BotStage::botOffset() const {
    if (slow()) return 0;
    // Positive is down. For size 100 the bot starts 60 below its place, reaches it at rise_ = 1,
    // and a full hop lifts it by 10.
    return 0.6 * input_.size * (1 - rise_) - 0.1 * input_.size * hopLift_;
}

double BotStage::botScale() const {
    if (slow()) return 1;
    return 0.9 + 0.1 * rise_;
}

void BotStage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutContent();
}

void BotStage::layoutContent() {
    const int w = std::max(0, width() - 48);
    // The width comes first: the wrapped labels derive their height from it, and adjustSize takes
    // that height. 48 is two side margins of 24.
    content_->setFixedWidth(w);
    content_->adjustSize();
    const double cy = centreY(height(), input_.centerAt, input_.size);
    content_->move(24, int(std::round(cy - content_->height() / 2.0)));
    placeBot();
}

void BotStage::placeBot() {
    const QPoint spot = botHolder_->mapTo(this, QPoint(0, 0));
    const int m = bot_->overflow();
    // The widget exceeds the holder by the overflow on each side, so it is shifted back by as much
    // and the face stays over the square. Size 100 with overflow 45 gives a widget 190 wide.
    bot_->setGeometry(spot.x() - m, spot.y() - m + int(std::round(botOffset())), botHolder_->width() + 2 * m,
                      botHolder_->height() + 2 * m);
    bot_->setDisplayScale(botScale());
    // A spring may carry rise_ past 1; the position can follow, an opacity cannot.
    const double opacity = std::clamp(rise_, 0.0, 1.0);
    botFade_->setOpacity(opacity);
    // A face that shows whole is drawn directly; the fade costs an offscreen picture per frame.
    botFade_->setEnabled(opacity < 1);
}

void BotStage::updateBotInput() {
    BotViewInput next = bot_->input();
    // A finger on the stage wins over the scripted gaze, which returns on release.
    next.attention = finger_ ? finger_ : attention_;
    bot_->setInput(next);
}

// ---------------------------------------------------------------------------------------------
// Entrance and nudges

void BotStage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Layout comes first so that the rise starts from the right spot. The entrance runs on every
    // show, while nudgeCount_ carries over.
    layoutContent();
    entrance();
}

void BotStage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Leaving cancels the entrance: its remaining reveals happen at once, the nudges stop.
    cancelStep();
    if (!risen_) setRisen(false);
    if (!textShown_) setTextShown();
    if (!buttonShown_) {
        setButtonShown();
        if (input_.pointsAt != Point::none) attention_ = QPointF(0, 1);
        updateBotInput();
    }
}

void BotStage::after(double seconds, std::function<void()> next) {
    // There is a single slot: a new step replaces a pending one. Seconds are stage time, so at
    // time scale 2 a wait of 6 takes 3 on the clock.
    next_ = std::move(next);
    due_ = kit_.frames().now() + seconds / timeScale_;
    kit_.frames().subscribe(this, [this](double now) { frame(now); });
    // Nothing happens before the step is due: the clock need not wake for this stage until then.
    kit_.frames().sleepUntil(this, due_);
}

void BotStage::cancelStep() {
    next_ = nullptr;
    kit_.frames().unsubscribe(this);
}

void BotStage::frame(double now) {
    if (!next_) return;
    if (now < due_) {
        kit_.frames().sleepUntil(this, due_);
        return;
    }
    // The step may schedule the next one, which takes the slot again.
    const std::function<void()> step = std::exchange(next_, nullptr);
    // The slot is emptied before this call, so a step that calls after() can fill it again without
    // destroying the function that is running.
    step();
    if (!next_) kit_.frames().unsubscribe(this);
}

// Normally the words follow at 0.6 seconds, the buttons and the downward gaze at 0.9, and the
// first nudge check at 6.9. A calm stage shows words at 0.1 and buttons at 0.2, and schedules no
// nudge.
void BotStage::entrance() {
    const bool isSlow = slow();
    setRisen(true);
    after(isSlow ? 0.1 : 0.6, [this] {
        setTextShown();
        after(slow() ? 0.1 : 0.3, [this] {
            setButtonShown();
            if (input_.pointsAt != Point::none) {
                attention_ = QPointF(0, 1);
                updateBotInput();
            }
            const bool pointsSomewhere = input_.pointsAt == Point::composer || input_.action.has_value();
            if (input_.nudges && !slow() && pointsSomewhere && nudgeCount_ <= 2) nudgeWait(6);
        });
    });
}

void BotStage::nudgeWait(double interval) {
    after(interval, [this, interval] {
        // Turns clock time back into stage time to match the interval. A touch costs a whole new
        // interval, not the remainder: touched 4 seconds into a wait of 6, the stage finds 2 and
        // waits another 6.
        const double sinceTouch = (kit_.frames().now() - lastTouch_) * timeScale_;
        if (sinceTouch < interval) {
            nudgeWait(interval);  // the user is busy with the stage
            return;
        }
        nudge(interval);
    });
}

void BotStage::nudge(double) {
    // From an even count, this call lifts the bot and the one 0.32 seconds later lets it down.
    // Further nudges follow after waits of 12 until nudgeCount_ reaches 3.
    setHop(hop_ + 1);
    after(0.32, [this] {
        setHop(hop_ + 1);
        const double r = QRandomGenerator::global()->generateDouble() * 0.04 - 0.02;
        attention_ = QPointF(r, input_.pointsAt == Point::none ? 0 : 1);
        updateBotInput();
        ++nudgeCount_;
        if (nudgeCount_ <= 2) nudgeWait(12);
    });
}

void BotStage::setRisen(bool animated) {
    risen_ = true;
    // Two running animations would both write rise_. The new one starts from the current value, so
    // the bot does not jump.
    if (riseAnimation_) riseAnimation_->stop();
    if (!animated) {
        rise_ = 1;
        placeBot();
        return;
    }
    const QLMotion::Animation curve =
        slow() ? QLMotion::easeInOut(0.25) : QLMotion::springAnimation(0.5, 0.72).delayed(0.15);
    riseAnimation_ = QLMotion::run(this, rise_, 1.0, curve, [this](const QVariant& v) {
        rise_ = v.toDouble();
        placeBot();
    });
}

void BotStage::setTextShown() {
    textShown_ = true;
    QLMotion::run(this, wordsFade_->opacity(), 1.0, QLMotion::easeOut(0.25),
                  [this](const QVariant& v) { wordsFade_->setOpacity(v.toDouble()); });
}

double BotStage::restingButtonsScale() const { return slow() ? 1.0 : 0.96; }

double BotStage::buttonsOpacity() const { return buttonsArrival_ ? buttonsArrival_->opacity() : 0; }

double BotStage::buttonsScale() const { return buttonsArrival_ ? buttonsArrival_->scale() : 1; }

void BotStage::setButtonShown() {
    buttonShown_ = true;
    if (!buttonsArrival_) return;
    // The buttons fade in and grow to their size about their centre; a calm stage (reduced motion,
    // low power) does not grow them.
    const double from = restingButtonsScale();
    const QLMotion::Animation curve = QLMotion::reduceMotion() ? QLMotion::easeInOut(QLMotion::reducedSeconds) : QLMotion::spring(0.3, 0.8);
    QLMotion::run(this, 0.0, 1.0, curve, [this, from](const QVariant& v) {
        const double progress = v.toDouble();
        // Only the opacity is clamped; the scale may overshoot with the spring. From 0.96,
        // progress 0.5 gives 0.98 and 1.05 gives 1.002. With from = 1 the scale does not move.
        buttonsArrival_->set(std::clamp(progress, 0.0, 1.0), from + (1.0 - from) * progress);
    });
}

void BotStage::setHop(int hop) {
    hop_ = hop;
    if (hopAnimation_) hopAnimation_->stop();
    // An odd count means lifted, an even one back in place.
    const double target = hop_ % 2 == 1 ? 1.0 : 0.0;
    hopAnimation_ = QLMotion::run(this, hopLift_, target, QLMotion::spring(0.3, 0.55), [this](const QVariant& v) {
        hopLift_ = v.toDouble();
        placeBot();
    });
}

// ---------------------------------------------------------------------------------------------
// Touches: every press and drag on the stage, buttons included, also steers the bot's gaze.

void BotStage::watchChildren(QObject* object) {
    // Qt moves a filter that is already installed instead of adding it twice, so a widget visited
    // again still reports each event once.
    object->installEventFilter(this);
    for (QObject* child : object->children())
        if (child->isWidgetType()) watchChildren(child);
}

void BotStage::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    // Covers widgets added directly to the stage, with what they hold at that moment; one added
    // deeper later needs its own watchChildren call.
    if (event->added() && event->child()->isWidgetType()) watchChildren(event->child());
}

bool BotStage::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType()) return QWidget::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseMove && mouse->buttons() == Qt::NoButton) break;
        // A press that a child ignores climbs to its parent and passes here again; in stage
        // coordinates it is the same point, to within rounding.
        touched(widget == this ? mouse->position() : QPointF(widget->mapTo(this, mouse->position().toPoint())));
        break;
    }
    case QEvent::MouseButtonRelease:
        released();
        break;
    default:
        break;
    }
    // The event is only observed, not consumed, so the buttons still get their clicks.
    return QWidget::eventFilter(watched, event);
}

// Taking the press keeps the drag's moves coming to the stage.
void BotStage::mousePressEvent(QMouseEvent* event) { event->accept(); }

void BotStage::touched(QPointF point) {
    if (slow()) return;
    lastTouch_ = kit_.frames().now();
    finger_ = fingerDirection(point, width(), height(), input_.centerAt);
    updateBotInput();
}

void BotStage::released() {
    // Runs on a calm stage too, so a finger held while the mode changed is still let go. Stamping
    // the time again makes the quiet period count from the end of a drag.
    finger_.reset();
    lastTouch_ = kit_.frames().now();
    updateBotInput();
}

#include "BotStage.moc"
