#pragma once

#include "Quorlith/Design/Shimmer.h"

#include <QColor>
#include <QWidget>

class QVariantAnimation;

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
    // The main bot's colour changed: the bubbles take its readable fill.
    void setMainBotHex(const QString& hex);


    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int turns_;
    QColor fill_;
    Shimmer* shimmer_;
};
