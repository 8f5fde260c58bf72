#include "Quorlith/Design/Transitions.h"

#include "Quorlith/Design/QLText.h"
#include "Quorlith/Platform/LowPower.h"

#include <QGraphicsEffect>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace QLTransition {

namespace {

// How far a symbol shrinks on its way out (and grows from on its way in).
constexpr qreal symbolScale = 0.6;
// How far a rolling character travels, in lines.
constexpr qreal rollTravel = 0.6;

enum class Content { none, swap, symbol, roll };

class Effect;

// The transitions of one widget: what it shows now on each of its three channels (presence, opacity,
// content) and the animation under way on each. A child of the widget, so it goes with it.
class Driver final : public QObject {
public:
    explicit Driver(QWidget* widget) : QObject(widget), widget_(widget) { setObjectName(QStringLiteral("qlTransitions")); }

    static Driver* of(const QWidget* widget) {
        return widget ? widget->findChild<Driver*>(QStringLiteral("qlTransitions"), Qt::FindDirectChildrenOnly) : nullptr;
    }
    static Driver* make(QWidget* widget) {
        if (Driver* driver = of(widget)) return driver;
        return new Driver(widget);
    }

    // Puts the kit's effect on the widget; false when the widget carries an effect of its own.
    bool ensureEffect();
    // Takes the effect away once every channel has settled.
    void settle();
    void redraw();

    [[nodiscard]] bool busy() const { return presenceRun_ || opacityRun_ || contentRun_ || ownRun_ || sizeRun_; }
    // Holds the widget at `size` in `directions`, keeping the limits it had until release().
    void hold(QSizeF size, Qt::Orientations directions);
    void release();
    // The row's transform at its current presence.
    [[nodiscard]] QTransform presenceTransform() const;

    QWidget* widget_;
    // Presence: 1 in place, 0 at the far end.
    qreal shown_ = 1;
    Far far_;
    bool leaving_ = false;
    bool wasTransparent_ = false;  // the row's own pointer rule before it began to leave
    QPointer<QVariantAnimation> presenceRun_;
    // Opacity: now and asked.
    qreal opacity_ = 1;
    qreal opacityTarget_ = 1;
    QPointer<QVariantAnimation> opacityRun_;
    // Content: from the old look (0) to the new one (1).
    Content content_ = Content::none;
    qreal contentProgress_ = 1;
    bool contentMoves_ = false;
    // A symbol replace that sinks the old one and raises the new one.
    bool downUp_ = false;
    QPixmap oldLook_;
    QString rollFrom_;
    QString rollTo_;
    bool countsDown_ = false;
    QPointer<QVariantAnimation> contentRun_;
    // A transition the widget draws itself.
    QPointer<QVariantAnimation> ownRun_;
    // Size: what is shown while a change of size runs, and the widget's own limits (least, most),
    // given back when it settles.
    QPointer<QVariantAnimation> sizeRun_;
    QSizeF sizeShown_;
    std::optional<std::pair<QSize, QSize>> ownLimits_;

    std::optional<Run> last_;
};

class Effect final : public QGraphicsEffect {
public:
    Effect(Driver* driver, QObject* parent) : QGraphicsEffect(parent), driver_(driver) {}

    // The row moved or scaled: what it covers changed. Qt's own way (updateBoundingRect) repaints the
    // whole parent at every step, which in a long list is every row in view, for each frame of an
    // arrival: only where the widget was drawn and where it is drawn now are painted again. Where it
    // was drawn is taken both where the parent had it and beside the widget as it stands now: a
    // parent that scrolls moves the widget and what it drew together, a layout moves only the widget.
    // True when the parent paints it again.
    bool moved() {
        QWidget* widget = driver_ ? driver_->widget_ : nullptr;
        QWidget* parent = widget ? widget->parentWidget() : nullptr;
        if (!parent) {
            updateBoundingRect();
            return false;
        }
        const QRect now = boundingRectFor(QRectF(widget->rect())).toAlignedRect().adjusted(-1, -1, 1, 1);
        QRect repainted = now.translated(widget->pos());
        if (!covered_.isNull()) repainted |= covered_.translated(coveredAt_) | covered_.translated(widget->pos());
        parent->update(repainted);
        covered_ = now;
        coveredAt_ = widget->pos();
        return true;
    }

    [[nodiscard]] QRectF boundingRectFor(const QRectF& rect) const override {
        if (!driver_) return rect;
        const qreal blur = std::ceil(driver_->far_.blur);
        // A down-up symbol replace that moves draws up to half the widget's height below it.
        const bool dropsBelow = driver_->downUp_ && driver_->content_ == Content::symbol && driver_->contentMoves_;
        const qreal below = dropsBelow ? std::ceil(rect.height() / 2) : 0;
        return (rect | driver_->presenceTransform().mapRect(rect)).adjusted(-blur, -blur, blur, blur + below);
    }

protected:
    void draw(QPainter* painter) override;

private:
    void paintRoll(QPainter* painter, const QLText& figure) const;
    // The widget's picture. Qt makes it anew at each ask (a render of the widget and all inside it)
    // and keeps a copy of the last one made, which it lets go as soon as the widget or anything inside
    // it asks to be painted again: while that copy is held, nothing in the picture of the last step has
    // changed, and it is drawn again.
    QPixmap look(QPainter* painter, QPoint* offset) {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        const bool unchanged = !look_.isNull() && !look_.isDetached() && look_.devicePixelRatio() == ratio &&
                               look_.deviceIndependentSize().toSize() == driver_->widget_->size();
        if (unchanged) {
            *offset = lookOffset_;
            return look_;
        }
        const QPixmap fresh = sourcePixmap(Qt::LogicalCoordinates, &lookOffset_, QGraphicsEffect::NoPad);
        *offset = lookOffset_;
        // Kept only while Qt holds its copy too: without one, nothing would tell of a change.
        look_ = fresh.isDetached() ? QPixmap() : fresh;
        return fresh;
    }

    QPointer<Driver> driver_;
    QPixmap look_;
    QPoint lookOffset_;
    // Where the widget was drawn at the last step, from its own corner, and where that corner was.
    QRect covered_;
    QPoint coveredAt_;
};

// Whether a widget inside `widget` carries a graphics effect.
bool holdsEffects(const QWidget* widget) {
    const QList<QWidget*> inside = widget->findChildren<QWidget*>();
    return std::any_of(inside.cbegin(), inside.cend(), [](const QWidget* child) { return child->graphicsEffect() != nullptr; });
}

// The look blurred by about `radius`: three passes of a box blur, which come close to a Gaussian.
QImage blurred(const QPixmap& source, qreal radius) {
    QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int box = std::max(1, qRound(radius * source.devicePixelRatio() / 2));
    const int width = image.width();
    const int height = image.height();
    QList<QRgb> line(std::max(width, height));
    // One pass along a line of `count` pixels, `step` apart, starting at `first`.
    const auto pass = [&](QRgb* first, int count, int step) {
        for (int i = 0; i < count; ++i) line[i] = first[i * step];
        int sums[4] = {0, 0, 0, 0};
        const auto add = [&](QRgb pixel, int sign) {
            sums[0] += sign * qAlpha(pixel);
            sums[1] += sign * qRed(pixel);
            sums[2] += sign * qGreen(pixel);
            sums[3] += sign * qBlue(pixel);
        };
        const auto at = [&](int i) { return i < 0 || i >= count ? QRgb(0) : line[i]; };
        for (int i = -box; i <= box; ++i) add(at(i), 1);
        const int span = 2 * box + 1;
        for (int i = 0; i < count; ++i) {
            first[i * step] = qRgba(sums[1] / span, sums[2] / span, sums[3] / span, sums[0] / span);
            add(at(i + box + 1), 1);
            add(at(i - box), -1);
        }
    };
    auto* bits = reinterpret_cast<QRgb*>(image.bits());
    const int stride = int(image.bytesPerLine() / sizeof(QRgb));
    for (int round = 0; round < 3; ++round) {
        for (int y = 0; y < height; ++y) pass(bits + y * stride, width, 1);
        for (int x = 0; x < width; ++x) pass(bits + x, height, stride);
    }
    return image;
}

bool Driver::ensureEffect() {
    QGraphicsEffect* effect = widget_->graphicsEffect();
    if (dynamic_cast<Effect*>(effect)) return true;
    if (effect) return false;
    widget_->setGraphicsEffect(new Effect(this, widget_));
    return true;
}

void Driver::settle() {
    if (busy() || shown_ < 1 || leaving_ || opacityTarget_ < 1 || content_ != Content::none) return;
    oldLook_ = QPixmap();
    if (dynamic_cast<Effect*>(widget_->graphicsEffect())) widget_->setGraphicsEffect(nullptr);
}

void Driver::hold(QSizeF size, Qt::Orientations directions) {
    if (!ownLimits_) ownLimits_ = std::pair(widget_->minimumSize(), widget_->maximumSize());
    sizeShown_ = size;
    // A spring that passes its end on the way may ask for less than nothing.
    if (directions & Qt::Vertical) widget_->setFixedHeight(std::max(0, qRound(size.height())));
    if (directions & Qt::Horizontal) widget_->setFixedWidth(std::max(0, qRound(size.width())));
}

void Driver::release() {
    if (!ownLimits_) return;
    const auto [least, most] = *ownLimits_;
    ownLimits_.reset();
    widget_->setMinimumSize(least);
    widget_->setMaximumSize(most);
}

void Driver::redraw() {
    // What the parent paints again takes the widget in: asked of the widget as well, its picture would
    // be made twice in a frame.
    if (auto* effect = dynamic_cast<Effect*>(widget_->graphicsEffect()); effect && effect->moved()) return;
    widget_->update();
}

QTransform Driver::presenceTransform() const {
    const qreal far = 1 - shown_;
    if (qFuzzyIsNull(far)) return {};
    const QRectF rect = widget_->rect();
    QPointF move = far_.offset;
    if (far_.edge) {
        switch (*far_.edge) {
        case Qt::TopEdge: move.ry() -= rect.height(); break;
        case Qt::BottomEdge: move.ry() += rect.height(); break;
        case Qt::LeftEdge: move.rx() -= rect.width(); break;
        case Qt::RightEdge: move.rx() += rect.width(); break;
        }
    }
    const Qt::Alignment anchor = far_.anchor;
    const qreal ax = anchor & Qt::AlignLeft ? rect.left() : anchor & Qt::AlignRight ? rect.right() : rect.center().x();
    const qreal ay = anchor & Qt::AlignTop ? rect.top() : anchor & Qt::AlignBottom ? rect.bottom() : rect.center().y();
    const qreal scale = 1 + (far_.scale - 1) * far;
    QTransform transform;
    transform.translate(move.x() * far + ax, move.y() * far + ay);
    transform.scale(scale, scale);
    transform.translate(-ax, -ay);
    return transform;
}

void Effect::draw(QPainter* painter) {
    Driver* driver = driver_;
    if (!driver) return drawSource(painter);
    const qreal alpha = std::clamp(driver->opacity_, 0.0, 1.0) * std::clamp(driver->shown_, 0.0, 1.0);
    if (alpha <= 0) return;
    const QTransform presence = driver->presenceTransform();
    // At rest the widget draws straight onto the window's painter, unless something inside it is drawn
    // through an effect of its own: that one would open a second painter on the same surface, which
    // fails, and it would not be drawn at all. Such a widget is drawn through its picture.
    if (driver->content_ == Content::none && presence.isIdentity() && alpha >= 1 && !holdsEffects(driver->widget_))
        return drawSource(painter);

    painter->save();
    painter->setTransform(presence, true);
    painter->setOpacity(painter->opacity() * alpha);
    const qreal base = painter->opacity();
    const qreal p = std::clamp(driver->contentProgress_, 0.0, 1.0);
    const auto drawWidget = [&] {
        QPoint offset;
        if (const qreal blur = driver->far_.blur * (1 - std::clamp(driver->shown_, 0.0, 1.0)); blur >= 0.5) {
            const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
            if (!source.isNull()) painter->drawImage(offset, blurred(source, blur));
            return;
        }
        const QPixmap source = look(painter, &offset);
        if (!source.isNull()) painter->drawPixmap(offset, source);
    };
    // Draws the old look and the widget each at its share, each scaled about the centre and moved down
    // by its drop.
    const auto crossFade = [&](qreal oldShare, qreal oldScale, qreal newShare, qreal newScale, qreal oldDrop = 0,
                               qreal newDrop = 0) {
        const QPointF centre = QRectF(driver->widget_->rect()).center();
        const auto placed = [&](qreal scale, qreal drop) {
            painter->translate(centre + QPointF(0, drop));
            painter->scale(scale, scale);
            painter->translate(-centre);
        };
        if (oldShare > 0 && !driver->oldLook_.isNull()) {
            painter->save();
            painter->setOpacity(base * oldShare);
            placed(oldScale, oldDrop);
            painter->drawPixmap(QPointF(0, 0), driver->oldLook_);
            painter->restore();
        }
        if (newShare > 0) {
            painter->save();
            painter->setOpacity(base * newShare);
            placed(newScale, newDrop);
            drawWidget();
            painter->restore();
        }
    };
    switch (driver->content_) {
    case Content::none: drawWidget(); break;
    case Content::swap: crossFade(1 - p, 1, p, 1); break;
    case Content::symbol: {
        const SymbolShares shares = symbolShares(p, driver->contentMoves_);
        // Down-up: the old one sinks as it goes, the new one rises from where the old one went.
        const qreal travel = driver->downUp_ && driver->contentMoves_ ? driver->widget_->height() / 2.0 : 0;
        crossFade(shares.oldOpacity, shares.oldScale, shares.newOpacity, shares.newScale, travel * (1 - shares.oldOpacity),
                  travel * (1 - shares.newOpacity));
        break;
    }
    case Content::roll:
        if (auto* figure = qobject_cast<QLText*>(driver->widget_)) paintRoll(painter, *figure);
        break;
    }
    painter->restore();
}

// The figure's characters at a stage of its roll: lined up from the end, the changed ones slide out and
// in (or cross-fade in place without `moves`); the ones that stay stand still. In the painter's font
// and pen colour, each line of `box` placed by `alignment`.
void paintRolled(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& from, const QString& to,
                 qreal progress, bool moves, bool countsDown) {
    const QFontMetricsF metrics(painter.font());
    const qreal line = metrics.lineSpacing();
    const qreal top = box.top() + (alignment & Qt::AlignVCenter  ? (box.height() - line) / 2
                                   : alignment & Qt::AlignBottom ? box.height() - line
                                                                 : 0);
    // Where each character of a text starts, the text placed as the figure places it.
    const auto xs = [&](const QString& text) {
        const qreal width = metrics.horizontalAdvance(text);
        const qreal start = box.left() + (alignment & Qt::AlignRight     ? box.width() - width
                                          : alignment & Qt::AlignHCenter ? (box.width() - width) / 2
                                                                         : 0);
        QList<qreal> at;
        for (qsizetype i = 0; i < text.size(); ++i) at.append(start + metrics.horizontalAdvance(text.left(i)));
        return at;
    };
    const QList<qreal> fromX = xs(from);
    const QList<qreal> toX = xs(to);
    const QColor ink = painter.pen().color();
    const qreal base = painter.opacity();
    const auto draw = [&](QChar c, qreal x, qreal dy, qreal share) {
        painter.setOpacity(base * std::clamp(share, 0.0, 1.0));
        painter.setPen(ink);
        painter.drawText(QRectF(x, top + dy, metrics.horizontalAdvance(c) + 1, line), Qt::AlignLeft | Qt::AlignVCenter, QString(c));
    };
    const qreal p = std::clamp(progress, 0.0, 1.0);
    const qreal travel = moves ? line * rollTravel * (countsDown ? -1 : 1) : 0;
    const qsizetype count = std::max(from.size(), to.size());
    for (qsizetype k = 1; k <= count; ++k) {
        const qsizetype i = from.size() - k;
        const qsizetype j = to.size() - k;
        const bool stays = i >= 0 && j >= 0 && from.at(i) == to.at(j) && qFuzzyCompare(fromX.at(i) + 1, toX.at(j) + 1);
        if (stays) {
            draw(to.at(j), toX.at(j), 0, 1);
            continue;
        }
        if (i >= 0) draw(from.at(i), fromX.at(i), -p * travel, 1 - p);
        if (j >= 0) draw(to.at(j), toX.at(j), (1 - p) * travel, p);
    }
    painter.setOpacity(base);
}

void Effect::paintRoll(QPainter* painter, const QLText& figure) const {
    const Driver& d = *driver_;
    painter->setFont(figure.shownFont());
    painter->setPen(figure.color());
    paintRolled(*painter, figure.rect(), figure.alignment(), d.rollFrom_, d.rollTo_, d.contentProgress_, d.contentMoves_, d.countsDown_);
}

// The animation a transition runs on, once the switches are read; empty when nothing moves.
struct Plan {
    QLMotion::Animation animation;
    bool reduced = false;
    bool atOnce = false;
};

// A widget counts as on screen when its window is shown and nothing above it is hidden; a row just
// put into a shown layout counts although its own show is still to come.
bool onScreen(const QWidget* widget, bool itself) {
    if (!widget->window()->isVisible()) return false;
    if (itself) return widget->isVisible();
    const QWidget* parent = widget->parentWidget();
    const bool hiddenOnPurpose = widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
    return !hiddenOnPurpose && (!parent || parent->isVisible());
}

Plan plan(const QWidget* widget, const QLMotion::Animation& animation, const LowPower* power, bool itself) {
    Plan chosen;
    chosen.reduced = QLMotion::systemReduceMotion();
    chosen.atOnce = (power && power->enabled()) || !onScreen(widget, itself);
    if (chosen.atOnce) return chosen;
    chosen.animation = chosen.reduced && animation.isSpring ? QLMotion::easeInOut(QLMotion::reducedSeconds) : animation;
    if (chosen.animation.durationMs <= 0 && chosen.animation.delayMs <= 0) chosen.atOnce = true;
    return chosen;
}

void record(Driver* driver, Transition transition, const Plan& chosen, bool moves) {
    Run run;
    run.transition = transition;
    run.atOnce = chosen.atOnce;
    run.animation = chosen.atOnce ? QLMotion::Animation{} : chosen.animation;
    run.moves = moves && !chosen.atOnce && !chosen.reduced;
    driver->last_ = run;
}

// The widget could not be drawn through the kit's effect after all: it took its end state at once.
void tookItAtOnce(Driver* driver) {
    driver->last_->atOnce = true;
    driver->last_->animation = {};
    driver->last_->moves = false;
}

bool same(qreal a, qreal b) { return std::abs(a - b) < 1e-6; }

void drop(QPointer<QVariantAnimation>& running) {
    // Deleted rather than stopped: an animation still waiting for its delay would start later.
    delete running.data();
    running = nullptr;
}

bool hasMovement(const Far& far) { return far.scale != 1 || !far.offset.isNull() || far.edge.has_value(); }

void present(QWidget* row, const Far& far, const QLMotion::Animation& animation, const LowPower* power, bool arriving,
             std::function<void()> done) {
    if (!row) return;
    Driver* driver = Driver::make(row);
    const Plan chosen = plan(row, animation, power, false);
    record(driver, arriving ? Transition::arrival : Transition::leave, chosen, hasMovement(far));
    drop(driver->presenceRun_);
    // A leaving row takes no pointer input; one that comes back takes what it took before.
    if (!arriving && !driver->leaving_) driver->wasTransparent_ = row->testAttribute(Qt::WA_TransparentForMouseEvents);
    if (!arriving) row->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    else if (driver->leaving_) row->setAttribute(Qt::WA_TransparentForMouseEvents, driver->wasTransparent_);
    driver->leaving_ = !arriving;
    const qreal target = arriving ? 1.0 : 0.0;
    // A reduced transition keeps the row in place and only fades it.
    driver->far_ = chosen.reduced ? Far{} : far;
    const auto finish = [driver, arriving, done = std::move(done)] {
        if (arriving) driver->settle();
        else if (done) QMetaObject::invokeMethod(driver, done, Qt::QueuedConnection);
    };
    if (chosen.atOnce || !driver->ensureEffect()) {
        if (!chosen.atOnce) tookItAtOnce(driver);
        driver->shown_ = target;
        if (!arriving) driver->ensureEffect();
        driver->redraw();
        finish();
        return;
    }
    // A fresh row starts at the far end; a row on its way anywhere turns back from where it is.
    const qreal from = arriving && driver->shown_ >= 1 ? 0.0 : driver->shown_;
    driver->shown_ = from;
    driver->redraw();
    QPointer<Driver> guard(driver);
    driver->presenceRun_ = QLMotion::run(driver, from, target, chosen.animation, [guard, target, finish](const QVariant& value) {
        if (!guard) return;
        guard->shown_ = value.toReal();
        guard->redraw();
        if (value.toReal() == target && guard->presenceRun_ && guard->presenceRun_->state() != QAbstractAnimation::Running) {
            guard->presenceRun_ = nullptr;
            finish();
        }
    });
    // A zero-length run has already delivered its end.
    if (!driver->presenceRun_) finish();
}

// Runs the content channel from the old look to the new.
void runContent(Driver* driver, const Plan& chosen) {
    drop(driver->contentRun_);
    driver->contentProgress_ = 0;
    driver->redraw();
    QPointer<Driver> guard(driver);
    driver->contentRun_ = QLMotion::run(driver, 0.0, 1.0, chosen.animation, [guard](const QVariant& value) {
        if (!guard) return;
        guard->contentProgress_ = value.toReal();
        if (value.toReal() >= 1.0 && guard->contentRun_ && guard->contentRun_->state() != QAbstractAnimation::Running) {
            guard->contentRun_ = nullptr;
            guard->content_ = Content::none;
            guard->redraw();
            guard->settle();
            return;
        }
        guard->redraw();
    });
    if (!driver->contentRun_) {
        driver->content_ = Content::none;
        driver->redraw();
        driver->settle();
    }
}

void changeContent(QWidget* widget, const std::function<void()>& change, const QLMotion::Animation& animation,
                   const LowPower* power, Content content, bool downUp = false) {
    if (!widget) return;
    Driver* driver = Driver::make(widget);
    driver->downUp_ = downUp;
    const Plan chosen = plan(widget, animation, power, true);
    const Transition transition = content == Content::symbol ? Transition::symbol : Transition::swap;
    record(driver, transition, chosen, content == Content::symbol);
    if (chosen.atOnce || !driver->ensureEffect()) {
        if (!chosen.atOnce) tookItAtOnce(driver);
        drop(driver->contentRun_);
        driver->content_ = Content::none;
        if (change) change();
        driver->redraw();
        driver->settle();
        return;
    }
    // The look shown now, mid-way through an earlier change included.
    driver->oldLook_ = widget->grab();
    if (change) change();
    driver->content_ = content;
    driver->contentMoves_ = content == Content::symbol && !chosen.reduced;
    runContent(driver, chosen);
}

}

void arrive(QWidget* row, const Far& from, const QLMotion::Animation& animation, const LowPower* power) {
    present(row, from, animation, power, true, {});
}

void leave(QWidget* row, const Far& to, const QLMotion::Animation& animation, const LowPower* power,
           std::function<void()> done) {
    present(row, to, animation, power, false, std::move(done));
}

void fadeTo(QWidget* widget, qreal opacity, const QLMotion::Animation& animation, const LowPower* power) {
    if (!widget) return;
    Driver* driver = Driver::make(widget);
    const Plan chosen = plan(widget, animation, power, false);
    record(driver, Transition::opacity, chosen, false);
    drop(driver->opacityRun_);
    driver->opacityTarget_ = opacity;
    if (auto* own = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect())) {
        // A widget dimmed by an opacity effect of its own takes the new value there.
        own->setOpacity(opacity);
        tookItAtOnce(driver);
        return;
    }
    if (chosen.atOnce || same(driver->opacity_, opacity) || !driver->ensureEffect()) {
        if (!chosen.atOnce) tookItAtOnce(driver);
        driver->opacity_ = opacity;
        if (opacity < 1) driver->ensureEffect();
        driver->redraw();
        driver->settle();
        return;
    }
    QPointer<Driver> guard(driver);
    driver->opacityRun_ = QLMotion::run(driver, driver->opacity_, opacity, chosen.animation, [guard, opacity](const QVariant& value) {
        if (!guard) return;
        guard->opacity_ = value.toReal();
        guard->redraw();
        if (value.toReal() == opacity && guard->opacityRun_ && guard->opacityRun_->state() != QAbstractAnimation::Running) {
            guard->opacityRun_ = nullptr;
            guard->settle();
        }
    });
    if (!driver->opacityRun_) driver->settle();
}

qreal opacity(const QWidget* widget) {
    const Driver* driver = Driver::of(widget);
    return driver ? driver->opacityTarget_ : 1.0;
}

void swap(QWidget* widget, const std::function<void()>& change, const QLMotion::Animation& animation,
          const LowPower* power) {
    changeContent(widget, change, animation, power, Content::swap);
}

void replaceSymbol(QWidget* widget, const std::function<void()>& change, const QLMotion::Animation& animation,
                   const LowPower* power, SymbolMove move) {
    changeContent(widget, change, animation, power, Content::symbol, move == SymbolMove::downUp);
}

void rollTo(QLText* figure, const QString& text, const QLMotion::Animation& animation, const LowPower* power,
            bool countsDown) {
    if (!figure || figure->text() == text) return;
    Driver* driver = Driver::make(figure);
    const Plan chosen = plan(figure, animation, power, true);
    record(driver, Transition::roll, chosen, true);
    // A roll under way gives way to the new one, which starts from the figure it was going to.
    const QString from = figure->text();
    figure->setText(text);
    if (chosen.atOnce || !driver->ensureEffect()) {
        if (!chosen.atOnce) tookItAtOnce(driver);
        drop(driver->contentRun_);
        driver->content_ = Content::none;
        driver->redraw();
        driver->settle();
        return;
    }
    driver->rollFrom_ = from;
    driver->rollTo_ = text;
    driver->countsDown_ = countsDown;
    driver->content_ = Content::roll;
    driver->contentMoves_ = !chosen.reduced;
    runContent(driver, chosen);
}

namespace {

// drive() on one of the driver's channels: its own drawing, or its size.
bool driveOn(Driver* driver, QPointer<QVariantAnimation> Driver::*channel, Transition transition, const Plan& chosen,
             bool moves, std::function<void(qreal progress, bool done)> step) {
    record(driver, transition, chosen, moves);
    drop(driver->*channel);
    const bool moving = driver->last_->moves;
    if (chosen.atOnce) {
        if (step) step(1.0, true);
        return moving;
    }
    QPointer<Driver> guard(driver);
    driver->*channel = QLMotion::run(driver, 0.0, 1.0, chosen.animation, [guard, channel, step](const QVariant& value) {
        if (!guard) return;
        QPointer<QVariantAnimation>& running = (*guard).*channel;
        // Done once it stopped (a run held still by pause() is not done).
        const bool done = running && running->state() == QAbstractAnimation::Stopped;
        if (done) running = nullptr;
        if (step) step(value.toReal(), done);
    });
    return moving;
}

// The size the widget takes of itself in `directions` (the size it has in the others), within its own limits.
QSize naturalSize(const QWidget* widget, const Driver& driver, Qt::Orientations directions) {
    const auto [least, most] = driver.ownLimits_.value_or(std::pair(widget->minimumSize(), widget->maximumSize()));
    const QSize hint = widget->sizeHint();
    QSize size = widget->size();
    if (directions & Qt::Horizontal) size.setWidth(hint.width());
    if (directions & Qt::Vertical) {
        const int forWidth = widget->hasHeightForWidth() ? widget->heightForWidth(size.width()) : -1;
        size.setHeight(forWidth >= 0 ? forWidth : hint.height());
    }
    return size.expandedTo(least).boundedTo(most);
}

}

bool drive(QWidget* widget, Transition transition, const QLMotion::Animation& animation, const LowPower* power, bool moves,
           std::function<void(qreal progress, bool done)> step) {
    if (!widget) return false;
    Driver* driver = Driver::make(widget);
    return driveOn(driver, &Driver::ownRun_, transition, plan(widget, animation, power, true), moves, std::move(step));
}

void resize(QWidget* widget, const std::function<void()>& change, const QLMotion::Animation& animation,
            const LowPower* power, Qt::Orientations directions) {
    if (!widget) return;
    Driver* driver = Driver::make(widget);
    Plan chosen = plan(widget, animation, power, true);
    // Mid-way, from the size held now; otherwise from the one laid out (a layout applies a change later).
    const QSizeF from = driver->ownLimits_ ? driver->sizeShown_ : QSizeF(widget->size());
    if (change) change();
    // Whoever caches the widget's size hint reads it again.
    widget->updateGeometry();
    const QSizeF to = naturalSize(widget, *driver, directions);
    const auto same = [directions](QSizeF a, QSizeF b) {
        return (!(directions & Qt::Vertical) || qRound(a.height()) == qRound(b.height())) &&
               (!(directions & Qt::Horizontal) || qRound(a.width()) == qRound(b.width()));
    };
    if (same(from, to)) chosen = Plan{{}, chosen.reduced, true};
    // Held from now, so the layout does not take the new size before the first step.
    if (!chosen.atOnce) driver->hold(from, directions);
    QPointer<Driver> guard(driver);
    driveOn(driver, &Driver::sizeRun_, Transition::size, chosen, true, [guard, from, to, directions](qreal p, bool done) {
        if (!guard) return;
        if (done) {
            guard->sizeShown_ = to;
            guard->release();
            guard->settle();
            return;
        }
        guard->hold(from + (to - from) * p, directions);
    });
}

struct PaintedRoll::State {
    QString from;
    QString to;
    qreal progress = 1;
    bool moves = false;
    bool countsDown = false;
    bool rolling = false;
};

PaintedRoll::PaintedRoll() : state_(std::make_shared<State>()) {}
PaintedRoll::~PaintedRoll() = default;

void PaintedRoll::start(QWidget* widget, const QString& from, const QString& to, const QLMotion::Animation& animation,
                        const LowPower* power, bool countsDown) {
    if (!widget || from == to) return;
    // A roll under way gives way to this one, which starts from the words it was going to.
    state_->from = from;
    state_->to = to;
    state_->countsDown = countsDown;
    state_->progress = 0;
    state_->rolling = true;
    // The drive holds the state, not the roll, so a step that comes after the widget let its roll go
    // touches nothing that is gone.
    const std::weak_ptr<State> held = state_;
    QPointer<QWidget> guard(widget);
    state_->moves = drive(widget, Transition::roll, animation, power, true, [held, guard](qreal progress, bool done) {
        const std::shared_ptr<State> state = held.lock();
        if (!state) return;
        state->progress = progress;
        if (done) state->rolling = false;
        if (guard) guard->update();
    });
}

void PaintedRoll::paint(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& text) const {
    if (!state_->rolling || text != state_->to) {
        painter.drawText(box, int(alignment), text);
        return;
    }
    paintRolled(painter, box, alignment, state_->from, state_->to, state_->progress, state_->moves, state_->countsDown);
}

bool PaintedRoll::rolling() const { return state_->rolling; }

SymbolShares symbolShares(qreal progress, bool moves) {
    const qreal p = std::clamp(progress, 0.0, 1.0);
    if (!moves) return {1 - p, 1, p, 1};
    const qreal out = std::clamp(p / 0.6, 0.0, 1.0);
    const qreal in = std::clamp((p - 0.4) / 0.6, 0.0, 1.0);
    return {1 - out, 1 - (1 - symbolScale) * out, in, symbolScale + (1 - symbolScale) * in};
}

SymbolShares bouncingSymbolShares(qreal progress, bool moves, qreal depth) {
    if (!moves) return symbolShares(progress, false);
    SymbolShares shares = symbolShares(2 * progress, true);
    if (progress > 0.5) shares.newScale *= 1 + depth * std::sin(std::numbers::pi * (2 * progress - 1));
    return shares;
}

std::optional<Run> lastRun(const QWidget* widget) {
    const Driver* driver = Driver::of(widget);
    return driver ? driver->last_ : std::nullopt;
}

bool running(const QWidget* widget) {
    const Driver* driver = Driver::of(widget);
    return driver && driver->busy();
}

}
