#pragma once

#include <QColor>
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
    // The gradient band for a content of `width`.
    [[nodiscard]] QLinearGradient band(qreal width) const;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& target_;
    bool reduce_;
    qreal phase_;
    QVariantAnimation* animation_;
};

// Stands in for a conversation whose messages are not there yet: `turns` question bubbles on the right
// (in the main bot's colour made readable for white text) and two-line replies on the left, as
// placeholder bars, shimmering. One accessibility element, "Catching up".
class ChatSkeleton final : public QWidget {
    Q_OBJECT
public:
    ChatSkeleton(int turns, const QString& mainBotHex, bool reduceMotion, QWidget* parent = nullptr);

    struct Shape {
        enum class Kind { question, replyLine } kind;
        QRectF rect;
        QString words;
    };
    // The shapes of the current width, top to bottom.
    [[nodiscard]] QList<Shape> shapes() const;
    [[nodiscard]] Shimmer& shimmer() const { return *shimmer_; }
    [[nodiscard]] const QColor& bubbleFill() const { return fill_; }

    // The bubble colour: the colour darkened (x0.96 per step, at most 40 steps) until white text on it
    // reaches a contrast of 4.5.
    [[nodiscard]] static QColor readableFill(const QString& hex);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int turns_;
    QColor fill_;
    Shimmer* shimmer_;
};
