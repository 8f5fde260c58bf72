#pragma once

#include <QLinearGradient>
#include <QObject>
#include <QWidget>

class QVariantAnimation;

// Makes redrawn placeholder shapes shimmer: a highlight band 0.6 widths wide crossing from left to
// right every 1.4 s, visible only over the shapes; with reduced motion an opacity pulse between 1 and
// 0.55, 1.2 s each way. The owner paints its shapes through paintShapes() and calls paintOver().
class Shimmer final : public QObject {
    Q_OBJECT
public:
    Shimmer(QWidget& target, bool reduceMotion);

    [[nodiscard]] bool reduceMotion() const { return reduce_; }
    // The band's position in widths of the content (-1 ... 1), or the content's opacity (1 ... 0.55).
    [[nodiscard]] qreal phase() const { return phase_; }
    [[nodiscard]] int periodMs() const;
    [[nodiscard]] qreal opacity() const { return reduce_ ? phase_ : 1.0; }
    [[nodiscard]] bool running() const;
    // The reduced-motion pulse `ms` into its 2.4 s cycle: eased in and out on the way down to 0.55
    // and again on the way back up.
    [[nodiscard]] static qreal pulseOpacity(qint64 ms);
    // The gradient band for a content of `width`.
    [[nodiscard]] QLinearGradient band(qreal width) const;

    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    // The band moved (or the opacity changed): other widgets drawn on the same phase redraw.
    void moved();

private:
    QWidget& target_;
    bool reduce_;
    qreal phase_;
    QVariantAnimation* animation_;
};
